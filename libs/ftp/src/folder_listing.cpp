#include "folder_listing.h"

#include <algorithm>

#include "local_files.h"
#include "upload_names.h"

namespace ftp {

FolderListing::FolderListing(std::filesystem::path home_folder, const ResolvedPath& folder, ListingStyle s,
                             Rights r, std::string first_line)
    : home(std::move(home_folder)), virtual_folder(folder.virtual_path), style(s), rights(r), entries(folder.real),
      pending(std::move(first_line)) {}

void FolderListing::append_line(std::size_t i) {
    const std::string& name = entries.name(i);
    if (is_hidden_upload_name(name)) return;  // an upload still arriving
    // A name this system could not hold as given is never served (Windows only).
    if (local_name_problem(name)) return;
    EntryInfo entry;
    switch (entries.read(i, entry)) {
        case FolderEntries::Kind::GONE: return;
        case FolderEntries::Kind::PLAIN: break;
        case FolderEntries::Kind::LINK: {
            // Links are shown only when they lead to something inside the home.
            auto inside = resolve_in_home(home, virtual_folder, name);
            if (!inside) return;
            auto followed = read_entry(inside->real, name);
            if (!followed) return;
            entry = std::move(*followed);
            break;
        }
    }
    switch (style) {
        case ListingStyle::LIST: pending += list_line(entry, now); break;
        case ListingStyle::NAMES: pending += entry.name; break;
        case ListingStyle::MACHINE: pending += mlsx_facts(entry, rights) + entry.name; break;
    }
    pending += "\r\n";
}

std::size_t FolderListing::fill(char* out, std::size_t size) {
    // All names first, since the lines come in their order; a batch per pass of the loop.
    if (!names_read) {
        names_read = entries.read_names(NAMES_PER_PASS);
        return SOURCE_NOT_YET;
    }
    std::size_t given = 0;
    std::size_t made = 0;
    while (given < size) {
        if (pending_at == pending.size()) {
            // Entries that are not shown make no bytes: go on until something is given.
            if (next == entries.size() || (made >= LINES_PER_PIECE && given > 0)) break;
            pending.clear();
            pending_at = 0;
            append_line(next++);
            ++made;
            continue;
        }
        std::size_t n = std::min(size - given, pending.size() - pending_at);
        std::copy_n(pending.data() + pending_at, n, out + given);
        pending_at += n;
        given += n;
    }
    return given;
}

}  // namespace ftp
