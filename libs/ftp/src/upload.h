#pragma once
// One upload into the home: written under a hidden temporary name in the folder of its
// final name, and given that name only once it is complete. A name that is taken by then
// is never replaced: the upload gets the first free "name (1).ext", "name (2).ext", ...
// One that fails keeps what arrived as "<name>.partial" (the same rule for taken names).
// Every name is shortened to fit before " (n)" or ".partial" is added.

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "folder.h"
#include "name_numbers.h"
#include "ftp/control_handler.h"
#include "ftp/path_resolver.h"
#include "transfer.h"

namespace ftp {

// "scan.pdf" -> "scan (2).pdf", "report" -> "report (2)", ".profile" -> ".profile (2)"; 0 keeps the name.
// Shortened to fit (fitted_name).
std::string numbered_name(const std::string& name, unsigned number);

// What finding a free name asks of a folder: FolderNames, or a stand-in that counts.
class NameSpace {
public:
    virtual ~NameSpace() = default;
    // Renames, never replacing: false when `to` is taken. Throws as Folder::move.
    virtual bool move(const std::string& from, const std::string& to) = 0;
    // Whether the name is taken, as the file system compares names (on Windows without
    // regard to case).
    virtual bool taken(const std::string& name) const = 0;
    // What tells this folder from the others, for remembering its numbers.
    virtual std::string key() const = 0;
};

class FolderNames : public NameSpace {
public:
    explicit FolderNames(Folder& f) : folder(f) {}
    bool move(const std::string& from, const std::string& to) override { return folder.move(from, to); }
    bool taken(const std::string& name) const override { return folder.entry(name) != Folder::Entry::NONE; }
    std::string key() const override;

private:
    Folder& folder;
};

// Moves `from` to the first free form of `wanted` and sets `taken` to it: the name
// itself, else "name (n).ext" (numbered_name) with the number remembered in `numbers`
// or found in a few steps, else (`numbered` false, or all 9,999 taken) the name made
// unique by `arrival`: "name (20270103-103012-417).ext". False only when the folder
// refuses every one of them. Costs a rename or two when the number is remembered and at
// most a few dozen look-ups when not, however many names the folder holds.
bool move_to_free_name(NameSpace& names, NameNumbers& numbers, const std::string& from, const std::string& wanted,
                       std::string& taken, bool numbered = true,
                       std::chrono::system_clock::time_point arrival = std::chrono::system_clock::now());

// "20270103-103012-417": the local time to the millisecond, for names made unique by it.
std::string arrival_stamp(std::chrono::system_clock::time_point when);

// Why a STOR of `arg` from the working folder `cwd` is refused before its data; NONE with
// `resolved` set when it may go on.
UploadRefusal upload_refusal(const std::filesystem::path& home, std::string_view cwd, std::string_view arg,
                             std::optional<ResolvedPath>& resolved);

// The report of an upload refused before its data: `arg` as the client gave it, or the
// normalised path below the home where it has one.
UploadReport refused_upload(std::string_view cwd, std::string_view arg, UploadRefusal why, std::string peer = {});

// What an upload tells and uses of its server.
struct UploadHooks {
    std::function<void(const UploadReport&)> report;     // its end, once
    std::function<void(const std::filesystem::path&)> mark;  // the full path of what is kept, once named
    std::shared_ptr<NameNumbers> numbers;               // the server's; empty: a memory of its own
    bool numbered = true;  // false: a taken name is made unique by the arrival time at once
    std::string peer;      // the client's address, for the report
};

class Upload : public std::enable_shared_from_this<Upload> {
public:
    // `virtual_path` is the normalised path below the home ("/sub/scan.pdf"). Opens its
    // folder without following links and creates the temporary file there. Throws
    // std::system_error when that fails or the name is taken by something else than a
    // regular file (a folder, a link, a FIFO, a device): file_exists for that, other
    // codes for a folder that cannot be opened. Timers run on `executor`.
    Upload(asio::any_io_executor executor, const std::filesystem::path& home, const std::string& virtual_path,
           UploadHooks hooks);
    // An upload that was never finished leaves nothing behind and reports nothing.
    ~Upload();
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;

    // The file to write into; once. The upload keeps the file held (and so recognisably
    // alive) until it is named.
    File take_file();

    // Gives the file its final name (STORED) or keeps it as "<name>.partial" when bytes
    // were written, reports the end, then calls `then` with the report: at once, or from a
    // timer on the executor when a rename that may pass is tried again (for up to a few
    // seconds, without blocking the loop). Once; the file taken must be closed. A complete
    // upload that gets no name stays under its temporary name, and the report says where.
    // `why`: the limit that ended a NO_ROOM one.
    void finish(UploadEnd end, std::uint64_t bytes, const std::string& detail,
                std::function<void(const UploadReport&)> then = {}, UploadRefusal why = UploadRefusal::NONE);

private:
    void name_it(std::string wanted, UploadReport result, std::function<void(const UploadReport&)> then);
    void end(UploadReport result, const std::function<void(const UploadReport&)>& then);
    std::string folder_path_now() const;

    std::filesystem::path home;
    std::string name;         // the final name asked for; set while `folder` opens
    Folder folder;
    std::string folder_path;  // "sub/" or empty for the home itself
    std::string temporary;
    UploadHooks hooks;
    std::optional<File> file;
    std::optional<File> hold;  // the same file, held until it is named
    asio::steady_timer retry;
    std::chrono::steady_clock::time_point first_try;
    bool finished = false;
};

// The UploadEnd for the end of a transfer.
UploadEnd upload_end(TransferEnd end);

}  // namespace ftp
