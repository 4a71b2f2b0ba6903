#include <windows.h>

#include <string>

#include "ftp/path_resolver.h"
#include "local_files.h"

namespace ftp {
namespace {

// Closes the handle on every path.
struct FileHandle {
    HANDLE h;
    ~FileHandle() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
};

std::wstring strip_long_prefix(std::wstring p) {
    if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + p.substr(8);
    if (p.rfind(L"\\\\?\\", 0) == 0) return p.substr(4);
    return p;
}

}  // namespace

std::optional<std::filesystem::path> real_path(const std::filesystem::path& path) {
    // Opening follows symbolic links and junctions; the handle then names the target.
    FileHandle file{CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(file.h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::nullopt;
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(strip_long_prefix(buffer));
        }
        buffer.resize(n + 1);
    }
}

bool entry_exists(const std::filesystem::path& path) {
    // Does not follow a link: a dangling one still counts as an entry.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::string> local_name_problem(std::string_view name) {
    return windows_name_problem(name);
}

}  // namespace ftp
