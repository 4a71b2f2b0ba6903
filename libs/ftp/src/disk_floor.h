#pragma once
// Uploads stop while the receive folder's volume is nearly full, so that no peer can fill
// the disk the user's own system works on.

#include <filesystem>
#include <optional>

#include "ftp/options.h"

namespace ftp {

// The volume's size and what the user may still write there; empty when it cannot be told.
std::optional<DiskSpace> system_disk_space(const std::filesystem::path& folder);

class DiskFloor {
public:
    // Whether the folder's volume has more free than the options' floor now (also when the
    // space cannot be told: the write itself fails on a full disk).
    bool has_room(const std::filesystem::path& folder, const Options& options);
    // True once from the moment the floor is reached until space is back.
    bool tell_once();

private:
    bool low = false;
    bool told = false;
};

}  // namespace ftp
