#include "disk_floor.h"

#include <algorithm>

namespace ftp {

bool DiskFloor::has_room(const std::filesystem::path& folder, const Options& options) {
    auto space = options.disk_space ? options.disk_space(folder) : system_disk_space(folder);
    if (!space) return true;
    const std::uint64_t floor = std::min(space->capacity / 100 * options.disk_floor_percent, options.disk_floor_bytes);
    const bool room = space->available >= floor;
    if (room) told = false;
    low = !room;
    return room;
}

bool DiskFloor::tell_once() {
    if (!low || told) return false;
    told = true;
    return true;
}

}  // namespace ftp
