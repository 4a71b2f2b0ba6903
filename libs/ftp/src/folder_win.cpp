#include <windows.h>

#include <system_error>

#include "folder.h"
#include "platform/paths.h"

namespace ftp {
namespace {

std::system_error failure(DWORD error, const std::string& what) {
    return std::system_error(static_cast<int>(error), std::system_category(), what);
}

std::string shown(const std::filesystem::path& p) { return platform::path_to_utf8(p); }

// Opens the folder itself, not what a reparse point leads to, and shares it for reading
// and writing only: while held, nobody can rename, delete or replace it.
HANDLE hold_folder(const std::filesystem::path& path, bool allow_reparse) {
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (allow_reparse ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) throw failure(GetLastError(), "opening the folder " + shown(path));
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD problem = 0;
    if (!GetFileInformationByHandle(h, &info)) problem = GetLastError();
    else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) problem = ERROR_DIRECTORY;
    else if (!allow_reparse && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) problem = ERROR_CANT_ACCESS_FILE;
    if (problem != 0) {
        CloseHandle(h);
        throw failure(problem, "opening the folder " + shown(path));
    }
    return h;
}

}  // namespace

Folder::Folder(const std::filesystem::path& home, const std::vector<std::string>& names) : where(home) {
    try {
        // The home itself is the program's own choice and may be reached through links.
        handles.push_back(reinterpret_cast<std::intptr_t>(hold_folder(where, true)));
        for (const auto& name : names) {
            where /= platform::utf8_to_path(name);
            handles.push_back(reinterpret_cast<std::intptr_t>(hold_folder(where, false)));
        }
    } catch (...) {
        for (auto h : handles) CloseHandle(reinterpret_cast<HANDLE>(h));
        throw;
    }
}

Folder::~Folder() {
    for (auto h : handles) CloseHandle(reinterpret_cast<HANDLE>(h));
}

Folder::Folder(Folder&& other) noexcept : where(std::move(other.where)), handles(std::move(other.handles)) {
    other.handles.clear();
}

Folder::Entry Folder::entry(const std::string& name) const {
    DWORD attributes = GetFileAttributesW((where / platform::utf8_to_path(name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Entry::NONE : Entry::OTHER;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return Entry::OTHER;
    return Entry::REGULAR_FILE;
}

File Folder::create(const std::string& name, bool hidden) {
    auto path = where / platform::utf8_to_path(name);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           (hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL) | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw failure(GetLastError(), "creating " + shown(path));
    return File(reinterpret_cast<std::intptr_t>(h));
}

bool Folder::move(const std::string& from, const std::string& to) {
    auto source = where / platform::utf8_to_path(from), target = where / platform::utf8_to_path(to);
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    if (!MoveFileExW(source.c_str(), target.c_str(), 0)) {
        DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
        throw failure(error, "renaming to " + shown(target));
    }
    // The temporary file was hidden; the scan is not.
    DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN)) {
        SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_HIDDEN);
    }
    return true;
}

bool Folder::abandoned(const std::string&) const { return true; }

void Folder::remove(const std::string& name) noexcept {
    DeleteFileW((where / platform::utf8_to_path(name)).c_str());
}

}  // namespace ftp
