#include <windows.h>

#include "disk_floor.h"
#include "long_path.h"

namespace ftp {

std::optional<DiskSpace> system_disk_space(const std::filesystem::path& folder) {
    ULARGE_INTEGER available{}, total{};
    // A folder path with its trailing separator: the call wants a directory.
    std::wstring path = long_path(folder).native();
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    if (!GetDiskFreeSpaceExW(path.c_str(), &available, &total, nullptr)) return std::nullopt;
    return DiskSpace{total.QuadPart, available.QuadPart};
}

}  // namespace ftp
