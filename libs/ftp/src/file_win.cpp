#include <windows.h>

#include <system_error>

#include "file.h"
#include "long_path.h"

namespace ftp {

namespace {

std::intptr_t closed_handle() { return reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE); }

std::system_error last_error(const std::string& what) {
    return std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

}  // namespace

File::File(const std::filesystem::path& path, Mode mode) {
    DWORD access = mode == Mode::READ ? GENERIC_READ : GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
        case Mode::READ: disposition = OPEN_EXISTING; break;
        case Mode::WRITE_TRUNCATE: disposition = CREATE_ALWAYS; break;
        case Mode::WRITE_APPEND: disposition = OPEN_ALWAYS; break;
        case Mode::WRITE_NEW: disposition = CREATE_NEW; break;
    }
    HANDLE h = CreateFileW(long_path(path).c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw last_error("opening the file");
    if (mode == Mode::WRITE_APPEND) {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(h, zero, nullptr, FILE_END)) {
            auto e = last_error("seeking to the end of the file");
            CloseHandle(h);
            throw e;
        }
    }
    handle = reinterpret_cast<std::intptr_t>(h);
}

File::~File() { close(); }

File::File(File&& other) noexcept : handle(other.handle) { other.handle = closed_handle(); }

void File::close() {
    if (handle != closed_handle()) CloseHandle(reinterpret_cast<HANDLE>(handle));
    handle = closed_handle();
}

void File::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), data, chunk, &written, nullptr)) {
            throw last_error("writing the file");
        }
        data += written;
        size -= written;
    }
}

File File::duplicate() const {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(handle), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        throw last_error("duplicating the file");
    }
    return File(reinterpret_cast<std::intptr_t>(copy));
}

std::uint64_t File::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(reinterpret_cast<HANDLE>(handle), &size)) throw last_error("reading the file's size");
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t File::read(char* data, std::size_t size) {
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle), data, chunk, &got, nullptr)) throw last_error("reading the file");
    return got;
}

}  // namespace ftp
