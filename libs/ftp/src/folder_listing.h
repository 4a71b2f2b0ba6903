#pragma once
// The lines of one folder's listing, made piece by piece as the data connection takes
// them: first the folder's names, a batch at a time, then each entry's facts when its
// line is due. So a big folder never holds the one event loop for long, and other
// sessions are served between the pieces.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "folder_entries.h"
#include "ftp/path_resolver.h"
#include "ftp/user_table.h"
#include "transfer.h"

namespace ftp {

enum class ListingStyle {
    LIST,     // "ls -l" lines
    NAMES,    // NLST: names only
    MACHINE,  // MLSD facts
};

// Work for one pass of the event loop, a few milliseconds each: names read from the
// folder, and entries whose lines one piece holds at most.
constexpr std::size_t NAMES_PER_PASS = 4096;
constexpr std::size_t LINES_PER_PIECE = 1024;

class FolderListing {
public:
    // `folder` is confined already. `first_line` (with its CR LF) comes before the
    // entries: the folder's own facts in MLSD. Throws std::system_error when the folder
    // cannot be opened.
    FolderListing(std::filesystem::path home, const ResolvedPath& folder, ListingStyle style, Rights rights,
                  std::string first_line);

    // A Source: fills `out` with the next bytes of the listing, at most LINES_PER_PIECE
    // entries' worth; SOURCE_NOT_YET while the names are read, 0 at the end. Throws
    // std::system_error when reading the folder fails.
    std::size_t fill(char* out, std::size_t size);

private:
    void append_line(std::size_t i);

    std::filesystem::path home;
    std::string virtual_folder;
    ListingStyle style;
    Rights rights;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    FolderEntries entries;
    bool names_read = false;
    std::size_t next = 0;      // the entry whose line comes next
    std::string pending;       // lines made but not given out yet
    std::size_t pending_at = 0;
};

}  // namespace ftp
