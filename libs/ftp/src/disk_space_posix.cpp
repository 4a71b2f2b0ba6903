#include <sys/statvfs.h>

#include "disk_floor.h"

namespace ftp {

std::optional<DiskSpace> system_disk_space(const std::filesystem::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
    return DiskSpace{static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize,
                     static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize};
}

}  // namespace ftp
