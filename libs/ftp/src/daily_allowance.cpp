#include "daily_allowance.h"

#include "local_time.h"

namespace ftp {
namespace {
// Addresses remembered before those of earlier days are forgotten.
constexpr std::size_t FORGET_ABOVE = 4096;
}  // namespace

int local_day(std::chrono::system_clock::time_point when) {
    const std::tm local = local_time(when);
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

DailyAllowance::Used& DailyAllowance::used(const std::string& address) {
    const int today = local_day(std::chrono::system_clock::now());
    if (addresses.size() > FORGET_ABOVE) std::erase_if(addresses, [today](const auto& a) { return a.second.day != today; });
    Used& u = addresses[address];
    if (u.day != today) u = Used{today};
    return u;
}

}  // namespace ftp
