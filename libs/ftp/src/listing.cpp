#include "listing.h"

#include <array>
#include <cstdio>

namespace ftp {
namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

constexpr std::array<const char*, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr auto HALF_YEAR = hours(24 * 182);

char bit(fs::perms p, fs::perms which, char c) { return (p & which) != fs::perms::none ? c : '-'; }

}  // namespace

std::string timeval(system_clock::time_point t) {
    auto day = floor<days>(t);
    year_month_day ymd{day};
    hh_mm_ss hms{floor<seconds>(t - day)};
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return text;
}

std::optional<system_clock::time_point> parse_timeval(const std::string& text) {
    if (text.size() < 14) return std::nullopt;
    for (std::size_t i = 0; i < 14; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    auto number = [&](std::size_t at, std::size_t n) { return std::stoi(text.substr(at, n)); };
    year_month_day ymd{year(number(0, 4)), month(static_cast<unsigned>(number(4, 2))),
                       day(static_cast<unsigned>(number(6, 2)))};
    int h = number(8, 2), m = number(10, 2), s = number(12, 2);
    if (!ymd.ok() || h > 23 || m > 59 || s > 60) return std::nullopt;
    return sys_days(ymd) + hours(h) + minutes(m) + seconds(s);
}

std::string list_line(const EntryInfo& entry, system_clock::time_point now) {
    using fs::perms;
    const perms p = entry.permissions;
    std::string mode;
    mode += entry.is_directory ? 'd' : '-';
    mode += bit(p, perms::owner_read, 'r');
    mode += bit(p, perms::owner_write, 'w');
    mode += bit(p, perms::owner_exec, 'x');
    mode += bit(p, perms::group_read, 'r');
    mode += bit(p, perms::group_write, 'w');
    mode += bit(p, perms::group_exec, 'x');
    mode += bit(p, perms::others_read, 'r');
    mode += bit(p, perms::others_write, 'w');
    mode += bit(p, perms::others_exec, 'x');

    auto day = floor<days>(entry.modified);
    year_month_day ymd{day};
    hh_mm_ss hms{floor<minutes>(entry.modified - day)};
    char when[32];
    bool recent = entry.modified <= now + hours(1) && now - entry.modified < HALF_YEAR;
    if (recent) {
        std::snprintf(when, sizeof when, "%s %02u %02d:%02d", MONTHS[static_cast<unsigned>(ymd.month()) - 1],
                      static_cast<unsigned>(ymd.day()), static_cast<int>(hms.hours().count()),
                      static_cast<int>(hms.minutes().count()));
    } else {
        std::snprintf(when, sizeof when, "%s %02u  %04d", MONTHS[static_cast<unsigned>(ymd.month()) - 1],
                      static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()));
    }
    char head[96];
    std::snprintf(head, sizeof head, "%s %3d ftp      ftp      %12ju %s ", mode.c_str(),
                  entry.is_directory ? 2 : 1, entry.size, when);
    return head + entry.name;
}

std::string mlsx_facts(const EntryInfo& entry, Rights rights, const std::string& type) {
    std::string facts = "type=" + (type.empty() ? std::string(entry.is_directory ? "dir" : "file") : type) + ";";
    if (!entry.is_directory) facts += "size=" + std::to_string(entry.size) + ";";
    facts += "modify=" + timeval(entry.modified) + ";";
    std::string perm;
    if (entry.is_directory) {
        if (rights.has(Right::STORE)) perm += 'c';
        if (rights.has(Right::REMOVE)) perm += 'd';
        if (rights.has(Right::CHANGE_DIRECTORY)) perm += 'e';
        if (rights.has(Right::RENAME)) perm += 'f';
        if (rights.has(Right::LIST)) perm += 'l';
        if (rights.has(Right::MAKE_DIRECTORY)) perm += 'm';
    } else {
        if (rights.has(Right::APPEND)) perm += 'a';
        if (rights.has(Right::REMOVE)) perm += 'd';
        if (rights.has(Right::RENAME)) perm += 'f';
        if (rights.has(Right::RETRIEVE)) perm += 'r';
        if (rights.has(Right::STORE)) perm += 'w';
    }
    facts += "perm=" + perm + "; ";
    return facts;
}

}  // namespace ftp
