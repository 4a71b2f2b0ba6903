#include <windows.h>

#include <string>

#include "ftp/path_resolver.h"
#include "local_files.h"
#include "long_path.h"
#include "platform/unique_handle_win.h"

namespace ftp {
namespace {

// Closes the handle on every path.
using FileHandle = platform::UniqueWinHandle;

// Some systems (Wine) name no handle past MAX_PATH: an entry that is no link or junction
// is then where its folder really is.
std::optional<std::filesystem::path> real_path_through_parent(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(long_path(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
    auto plain = short_form(long_path(path));
    if (!plain.has_relative_path() || plain.parent_path() == plain) return std::nullopt;
    auto parent = real_path(plain.parent_path());
    if (!parent) return std::nullopt;
    return *parent / plain.filename();
}

}  // namespace

std::optional<std::filesystem::path> real_path(const std::filesystem::path& path) {
    // Opening follows symbolic links and junctions; the handle then names the target.
    FileHandle file(CreateFileW(long_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return std::nullopt;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return real_path_through_parent(path);
        if (n < buffer.size()) {
            buffer.resize(n);
            return short_form(buffer);
        }
        buffer.resize(n + 1);
    }
}

bool entry_exists(const std::filesystem::path& path) {
    // Does not follow a link: a dangling one still counts as an entry.
    return GetFileAttributesW(long_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool remove_entry(const std::filesystem::path& path) {
    const auto full = long_path(path);
    DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(full.c_str());
    return DeleteFileW(full.c_str());
}

bool make_folder(const std::filesystem::path& path) { return CreateDirectoryW(long_path(path).c_str(), nullptr); }

bool rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
    return MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

std::optional<std::string> local_name_problem(std::string_view name) {
    return windows_name_problem(name);
}

}  // namespace ftp
