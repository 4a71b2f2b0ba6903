#pragma once
// The standard control-connection handler: the FTP command set served to the users of
// one table. A server hands every accepted control connection to it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ftp/user_table.h"

namespace ftp {

// How an upload (STOR, STOU) ended.
enum class UploadEnd {
    STORED,              // complete (226), under its final name
    NO_DATA_CONNECTION,  // the data connection never came (425)
    BROKEN,              // the data connection failed (426)
    TIMED_OUT,           // nothing moved for the stall time (426)
    ABORTED,             // ABOR, or the server closing (426)
    LOCAL_ERROR,         // the file could not be written or named (451)
    REFUSED,             // refused before any data (553, 550): see UploadRefusal
};

// Why an upload was refused before its data.
enum class UploadRefusal {
    NONE,
    HIDDEN_CHARACTERS,  // controls, format or invisible characters (misleading_name_problem)
    RUNNABLE_TYPE,      // a type that runs or acts when its folder is opened (runnable_name_problem)
    TOO_LONG,           // longer than a name of this system may be
    NOT_STORABLE,       // a name this system cannot hold, or an upload's temporary name
    OUTSIDE_HOME,       // leads outside the home through a link
    NOT_A_FILE,         // the name is taken by a folder, a link or a special file
    NO_FOLDER,          // its folder is missing or cannot be opened
};

struct UploadReport {
    UploadEnd end = UploadEnd::STORED;
    // Relative to the user's home, '/' between names, UTF-8: the final name when stored
    // ("scan (1).pdf" if "scan.pdf" was taken), the "<name>.partial" one when a failed
    // upload was kept, the name asked for when nothing was kept (for REFUSED as the client
    // gave it, which may hold any character: see shown_name).
    std::string path;
    std::uint64_t bytes = 0;
    std::string detail;  // the system's text for a LOCAL_ERROR, else empty
    UploadRefusal refusal = UploadRefusal::NONE;
    // A complete upload that could get no name (see `detail`) is still here, under its
    // temporary name; empty for every other.
    std::string kept_at;
};

struct HandlerOptions {
    std::string greeting = "FTP server ready.";
    // A connection not logged in this long after it was made is closed with 421,
    // whatever it sent meanwhile.
    std::chrono::milliseconds login_timeout = std::chrono::seconds(30);
    // A control connection without a command that does something (a login, a change of
    // folder, a transfer; not NOOP, HELP, PWD and the like) for this long is closed with 421.
    std::chrono::milliseconds idle_timeout = std::chrono::minutes(5);
    // How long a transfer waits for its data connection to be made (plenty on a LAN;
    // the passive listener is closed when it passes).
    std::chrono::milliseconds data_connect_timeout = std::chrono::seconds(15);
    // A data connection that moves no byte for this long is dropped (426).
    std::chrono::milliseconds data_stall_timeout = std::chrono::minutes(5);
    // A transfer that moves fewer bytes than this in any one window of this length is
    // dropped like a stalled one, so that a trickle cannot hold a connection slot.
    std::uint64_t min_transfer_bytes = 1024;
    std::chrono::milliseconds min_transfer_window = std::chrono::seconds(60);
    // Called on the serving thread once for each upload that got its 150 reply, when it
    // ends (not for one whose session went before its data connection came), and once
    // for each STOR or STOU refused before its 150 (REFUSED). Must not block: the loop
    // waits for it.
    std::function<void(const UploadReport&)> on_upload;
};

class ControlHandler {
public:
    explicit ControlHandler(std::shared_ptr<const UserTable> users, HandlerOptions options = {});
    virtual ~ControlHandler() = default;

    const UserTable& users() const { return *table; }
    const HandlerOptions& options() const { return settings; }

private:
    std::shared_ptr<const UserTable> table;
    HandlerOptions settings;
};

}  // namespace ftp
