#pragma once
// What each unknown address has stored today (local time): no peer that is not a known
// printer may fill the disk or use up a name's numbers, however long it keeps at it.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

namespace ftp {

class DailyAllowance {
public:
    DailyAllowance(std::uint64_t max_files, std::uint64_t max_bytes) : max_files(max_files), max_bytes(max_bytes) {}

    // Whether the address may begin another upload today.
    bool allows(const std::string& address) { return used(address).files < max_files && used(address).bytes < max_bytes; }
    // Whether `running` more bytes (of an upload under way) still fit in today's allowance.
    bool fits(const std::string& address, std::uint64_t running) { return used(address).bytes + running <= max_bytes; }
    // True once per address and day: whether its refusal is to be told.
    bool tell_once(const std::string& address) {
        Used& u = used(address);
        if (u.told) return false;
        u.told = true;
        return true;
    }
    // A file kept from the address (stored or kept as ".partial"); `numbered`: under a
    // numbered form of the name it asked for.
    void count(const std::string& address, std::uint64_t bytes, bool numbered) {
        Used& u = used(address);
        ++u.files;
        u.bytes += bytes;
        if (numbered) ++u.numbered;
    }
    std::uint64_t numbered_today(const std::string& address) { return used(address).numbered; }

private:
    struct Used {
        int day = 0;  // yyyymmdd, local time
        std::uint64_t files = 0, bytes = 0, numbered = 0;
        bool told = false;
    };
    Used& used(const std::string& address);

    std::uint64_t max_files, max_bytes;
    std::map<std::string, Used> addresses;
};

// Today's local date as yyyymmdd.
int local_day(std::chrono::system_clock::time_point when);

}  // namespace ftp
