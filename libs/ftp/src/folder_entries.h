#pragma once
// A folder opened once for a listing. Its names are read a batch at a time; the facts of
// an entry only when asked, relative to the open folder, so that neither the folder's
// path nor the home's confinement is looked up again for every entry.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "listing.h"

namespace ftp {

class FolderEntries {
public:
    // Throws std::system_error when the folder cannot be opened.
    explicit FolderEntries(const std::filesystem::path& folder);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // Reads up to `at_most` more names; true once all are read (and sorted), after which
    // the calls below may be made. Throws std::system_error when reading fails.
    bool read_names(std::size_t at_most);

    std::size_t size() const;
    // UTF-8, in byte order; "." and ".." are left out.
    const std::string& name(std::size_t i) const;

    enum class Kind {
        PLAIN,  // `info` holds its facts
        LINK,   // a symbolic link or junction: the caller confines and follows it
        GONE,   // removed since the folder was read, or unreadable
    };
    Kind read(std::size_t i, EntryInfo& info) const;

private:
    struct Native;
    std::unique_ptr<Native> native;
};

}  // namespace ftp
