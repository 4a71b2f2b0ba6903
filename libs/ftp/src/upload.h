#pragma once
// One upload into the home: written under a hidden temporary name in the folder of its
// final name, and given that name only once it is complete. A name that is taken by then
// is never replaced: the upload gets the first free "name (1).ext", "name (2).ext", ...
// One that fails keeps what arrived as "<name>.partial" (the same rule for taken names).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "folder.h"
#include "ftp/control_handler.h"
#include "transfer.h"

namespace ftp {

// "scan.pdf" -> "scan (2).pdf", "report" -> "report (2)", ".profile" -> ".profile (2)"; 0 keeps the name.
std::string numbered_name(const std::string& name, unsigned number);

// Moves `from` in the folder to the first free form of `wanted` (see numbered_name) and
// sets `taken` to it; false when none is free. Throws std::system_error as Folder::move.
bool move_to_free_name(Folder& folder, const std::string& from, const std::string& wanted, std::string& taken);

class Upload {
public:
    // `virtual_path` is the normalised path below the home ("/sub/scan.pdf"). Opens its
    // folder without following links and creates the temporary file there. Throws
    // std::system_error when that fails or the name is taken by something else than a
    // regular file (a folder, a link, a FIFO, a device).
    Upload(const std::filesystem::path& home, const std::string& virtual_path,
           std::function<void(const UploadReport&)> report);
    // An upload that was never finished leaves nothing behind and reports nothing.
    ~Upload();
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;

    // The file to write into; once.
    File take_file();

    // Gives the file its final name (COMPLETE) or keeps it as "<name>.partial" when bytes
    // arrived, reports the end and returns the report. The file must be closed. Once.
    UploadReport finish(UploadEnd end, std::uint64_t bytes, const std::string& detail);

private:
    std::string name;         // the final name asked for; set while `folder` opens
    Folder folder;
    std::string folder_path;  // "sub/" or empty for the home itself
    std::string temporary;
    std::function<void(const UploadReport&)> report;
    std::optional<File> file;
    bool finished = false;
};

// The UploadEnd for the end of a transfer.
UploadEnd upload_end(TransferEnd end);

}  // namespace ftp
