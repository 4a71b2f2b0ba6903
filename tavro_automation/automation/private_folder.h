#pragma once
// Folders and files of a failure report, which only their user may read: folders made
// 0700 and files 0600 on POSIX (on Windows they inherit the per-user folder's rights).
// Nothing is made through a link: a link where a folder or file is to be is an error.

#include <filesystem>
#include <memory>
#include <string>

class PrivateFolder {
public:
    // The folder at path: made (with the folders above it) when missing; one already there
    // is used if it is a real folder, never a link. Throws std::runtime_error.
    static PrivateFolder open_or_make(const std::filesystem::path& path);
    // A new folder inside; false when that name is taken (by anything, a link too).
    bool make_new_folder(const std::string& name, PrivateFolder& made) const;
    // A new file inside, written whole; throws when the name is taken or it cannot be written.
    void write_new_file(const std::string& name, const std::string& content) const;
    const std::filesystem::path& path() const { return path_; }

    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&&) noexcept;
    PrivateFolder& operator=(PrivateFolder&&) noexcept;

private:
    struct Handle;
    std::filesystem::path path_;
    std::unique_ptr<Handle> handle_;
};
