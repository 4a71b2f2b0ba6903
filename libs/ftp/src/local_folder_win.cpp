#include <windows.h>

#include <string>
#include <string_view>

#include "ftp/local_folder.h"
#include "long_path.h"

namespace ftp {

namespace {

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Where the first folder below the root starts: after "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t below_root(const std::wstring& path) {
    constexpr std::wstring_view UNC = L"\\\\?\\UNC\\";
    if (!path.starts_with(UNC)) return path.find(L'\\', 4) + 1;
    std::size_t share = path.find(L'\\', UNC.size());
    std::size_t end = share == std::wstring::npos ? share : path.find(L'\\', share + 1);
    return end == std::wstring::npos ? path.size() : end + 1;
}

}  // namespace

bool is_folder(const std::filesystem::path& path) {
    DWORD attributes = GetFileAttributesW(long_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::error_code create_folders(const std::filesystem::path& folder) {
    const std::wstring full = long_path(folder).native();
    // Each folder from the top down; one that is there already is not made again, so a
    // folder above that the user may not write in is no error.
    for (std::size_t at = below_root(full); at != 0 && at <= full.size();) {
        std::size_t end = full.find(L'\\', at);
        if (end == std::wstring::npos) end = full.size();
        std::wstring step = full.substr(0, end);
        if (end > at && !exists(step) && !CreateDirectoryW(step.c_str(), nullptr)) {
            DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS) return {static_cast<int>(error), std::system_category()};
        }
        at = end + 1;
    }
    return {};
}

}  // namespace ftp
