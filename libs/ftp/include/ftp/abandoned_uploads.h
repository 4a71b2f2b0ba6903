#pragma once
// Uploads that a server never finished because its process ended (killed, a crash, a
// power cut) stay under their hidden temporary names, which no listing shows. Before a
// server starts on a folder, this gives them back: each becomes "<name>.partial" (the
// first free "<name> (1).partial", ...), as an upload that broke off would have.

#include <filesystem>
#include <functional>
#include <string>

namespace ftp {

// Walks the home and its folders (links, junctions and other reparse points never
// walked into, at most 200,000 entries) and renames every abandoned upload: a regular file
// under an upload's temporary name that no live server holds. Folders and links of such
// names are left alone. Takes as long as the walk: call it off the GUI thread. `kept` is called with each new path below the home
// ("sub/scan.pdf.partial"). Never throws: what cannot be read or renamed stays as it is.
void recover_abandoned_uploads(const std::filesystem::path& home,
                               const std::function<void(const std::string&)>& kept = {});

}  // namespace ftp
