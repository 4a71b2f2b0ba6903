#pragma once
// How entries are shown to clients: the Unix "ls -l" lines of LIST and the facts of
// MLSD/MLST (RFC 3659). Names are UTF-8; times are UTC.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "ftp/user_table.h"

namespace ftp {

struct EntryInfo {
    std::string name;
    bool is_directory = false;
    std::uintmax_t size = 0;
    std::chrono::system_clock::time_point modified;
    std::filesystem::perms permissions = std::filesystem::perms::none;
};

// The entry's facts from disk (links followed); empty when it cannot be read.
std::optional<EntryInfo> read_entry(const std::filesystem::path& real, std::string name);

// "-rw-r--r-- 1 ftp ftp 1234 Mar 05 14:07 name" (a year instead of the time for
// entries older than half a year or in the future).
std::string list_line(const EntryInfo& entry, std::chrono::system_clock::time_point now);

// "type=file;size=1234;modify=20240305140700;perm=r; " without the name. `type` may
// replace the type fact ("cdir" for the listed folder itself).
std::string mlsx_facts(const EntryInfo& entry, Rights rights, const std::string& type = {});

// "YYYYMMDDHHMMSS" in UTC, as MDTM and the modify fact give it.
std::string timeval(std::chrono::system_clock::time_point t);

// Parses "YYYYMMDDHHMMSS" (fractions ignored) as UTC; empty when malformed.
std::optional<std::chrono::system_clock::time_point> parse_timeval(const std::string& text);

}  // namespace ftp
