#pragma once
// The lines of one folder's listing, made piece by piece as the data connection takes
// them. The folder's names are read when the listing is made; each entry's facts only
// when its line is due. So a big folder never holds the one event loop for long, and
// other sessions are served between the pieces.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "folder_entries.h"
#include "ftp/path_resolver.h"
#include "ftp/user_table.h"

namespace ftp {

enum class ListingStyle {
    LIST,     // "ls -l" lines
    NAMES,    // NLST: names only
    MACHINE,  // MLSD facts
};

// Entries whose lines one piece holds at most: a few milliseconds of work.
constexpr std::size_t LINES_PER_PIECE = 1024;

class FolderListing {
public:
    // `folder` is confined already. `first_line` (with its CR LF) comes before the
    // entries: the folder's own facts in MLSD. Throws std::system_error when the folder
    // cannot be read.
    FolderListing(std::filesystem::path home, const ResolvedPath& folder, ListingStyle style, Rights rights,
                  std::string first_line);

    // Fills `out` with the next bytes of the listing: at most LINES_PER_PIECE entries'
    // worth, never nothing before the end; 0 at the end.
    std::size_t fill(char* out, std::size_t size);

private:
    void append_line(std::size_t i);

    std::filesystem::path home;
    std::string virtual_folder;
    ListingStyle style;
    Rights rights;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    FolderEntries entries;
    std::size_t next = 0;      // the entry whose line comes next
    std::string pending;       // lines made but not given out yet
    std::size_t pending_at = 0;
};

}  // namespace ftp
