#include <windows.h>

#include <system_error>

#include "folder.h"
#include "long_path.h"
#include "platform/paths.h"

namespace ftp {
namespace {

std::system_error failure(DWORD error, const std::string& what) {
    return std::system_error(static_cast<int>(error), std::system_category(), what);
}

std::string shown(const std::filesystem::path& p) { return platform::path_to_utf8(short_form(p)); }

// `where` has the "\\?\" prefix, under which the system joins nothing itself.
std::wstring inside(const std::filesystem::path& where, const std::string& name) {
    return where.native() + L"\\" + platform::utf8_to_path(name).native();
}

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

Folder::Entry entry_of(DWORD attributes) {
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return Folder::Entry::OTHER;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Folder::Entry::FOLDER : Folder::Entry::REGULAR_FILE;
}

// Closes the search on every path.
struct Search {
    HANDLE h;
    ~Search() {
        if (h != INVALID_HANDLE_VALUE) FindClose(h);
    }
};

}  // namespace

Folder::Folder(const std::filesystem::path& home, const std::vector<std::string>& names) : where(long_path(home)) {
    try {
        // The home itself is the program's own choice and may be reached through links.
        handles.push_back(reinterpret_cast<std::intptr_t>(hold_folder(where, true)));
        for (const auto& name : names) {
            where = inside(where, name);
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
    DWORD attributes = GetFileAttributesW(inside(where, name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Entry::NONE : Entry::OTHER;
    }
    return entry_of(attributes);
}

void Folder::each_entry(const std::function<bool(const std::string&, Entry)>& seen) const {
    WIN32_FIND_DATAW found{};
    Search search{FindFirstFileExW(inside(where, "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH)};
    if (search.h == INVALID_HANDLE_VALUE) throw failure(GetLastError(), "reading the folder " + shown(where));
    do {
        std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (!seen(platform::path_to_utf8(std::filesystem::path(std::wstring(name))), entry_of(found.dwFileAttributes))) return;
    } while (FindNextFileW(search.h, &found));
    if (DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) throw failure(error, "reading the folder " + shown(where));
}

// Every folder on the way is held without delete sharing: it is still where it was.
std::filesystem::path Folder::now() const { return where; }

File Folder::create(const std::string& name, bool hidden) {
    auto path = inside(where, name);
    // No write sharing: whoever opens it for writing or for deleting (a recovery of another
    // instance, see `abandoned`) is refused while it arrives. Delete sharing: it can still
    // be renamed by us while we hold it.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           (hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL) | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw failure(GetLastError(), "creating " + shown(path));
    return File(reinterpret_cast<std::intptr_t>(h));
}

bool Folder::move(const std::string& from, const std::string& to) {
    auto source = inside(where, from), target = inside(where, to);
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

bool Folder::passing(const std::error_code& error) {
    if (error.category() != std::system_category()) return false;
    int code = error.value();
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
}

bool Folder::abandoned(const std::string& name) const {
    // Sharing reading only: refused while an upload holds the file for writing.
    HANDLE h = CreateFileW(inside(where, name).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool regular = GetFileInformationByHandle(h, &info) && entry_of(info.dwFileAttributes) == Entry::REGULAR_FILE;
    CloseHandle(h);
    return regular;
}

void Folder::remove(const std::string& name) noexcept { DeleteFileW(inside(where, name).c_str()); }

}  // namespace ftp
