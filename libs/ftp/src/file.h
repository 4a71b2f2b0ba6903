#pragma once
// A file opened for one transfer; closed by its destructor.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace ftp {

class File {
public:
    enum class Mode { READ, WRITE_TRUNCATE, WRITE_APPEND, WRITE_NEW };

    // Throws std::system_error when the file cannot be opened so, or is no regular file
    // (a FIFO or a device is refused without waiting for it).
    File(const std::filesystem::path& path, Mode mode);
    // Takes over a descriptor (Linux) or HANDLE (Windows) that is open already.
    explicit File(std::intptr_t native) : handle(native) {}
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&&) = delete;
    File(const File&) = delete;

    // Throws std::system_error (a full disk, for one).
    void write_all(const char* data, std::size_t size);
    // 0 at the end of the file. Throws std::system_error.
    std::size_t read(char* data, std::size_t size);
    void close();

    // A second File on the same open file (its lock and position shared). Throws
    // std::system_error.
    File duplicate() const;
    // The file's size now. Throws std::system_error.
    std::uint64_t size() const;

    // The descriptor (Linux) or HANDLE (Windows).
    std::intptr_t native() const { return handle; }

private:
    std::intptr_t handle;
};

}  // namespace ftp
