#pragma once
// What the sessions of one server keep in common. Loop thread only.

#include "daily_allowance.h"
#include "disk_floor.h"
#include "ftp/options.h"
#include "name_numbers.h"

namespace ftp {

struct ServerRecords {
    explicit ServerRecords(const Options& options)
        : allowance(options.daily_files_per_address, options.daily_bytes_per_address) {}
    NameNumbers numbers;       // of numbered names, per folder and name
    DailyAllowance allowance;  // of each unknown address
    DiskFloor disk;            // of the receive folders' volumes
};

}  // namespace ftp
