#include <sys/vfs.h>

#include "disk_floor.h"

namespace ftp {

// statfs, not statvfs: glibc's statvfs looks up the mount's flags too, two more system
// calls for every upload.
std::optional<DiskSpace> system_disk_space(const std::filesystem::path& folder) {
    struct statfs st {};
    if (::statfs(folder.c_str(), &st) != 0) return std::nullopt;
    const std::uint64_t unit = st.f_frsize ? static_cast<std::uint64_t>(st.f_frsize) : static_cast<std::uint64_t>(st.f_bsize);
    return DiskSpace{static_cast<std::uint64_t>(st.f_blocks) * unit, static_cast<std::uint64_t>(st.f_bavail) * unit};
}

}  // namespace ftp
