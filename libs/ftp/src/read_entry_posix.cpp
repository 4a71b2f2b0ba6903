#include "listing.h"

namespace ftp {

namespace fs = std::filesystem;
using namespace std::chrono;

std::optional<EntryInfo> read_entry(const fs::path& real, std::string name) {
    std::error_code ec;
    auto status = fs::status(real, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    EntryInfo entry;
    entry.name = std::move(name);
    entry.is_directory = fs::is_directory(status);
    entry.permissions = status.permissions();
    if (!entry.is_directory) {
        entry.size = fs::file_size(real, ec);
        if (ec) entry.size = 0;
    }
    auto written = fs::last_write_time(real, ec);
    if (!ec) entry.modified = time_point_cast<system_clock::duration>(file_clock::to_sys(written));
    return entry;
}

}  // namespace ftp
