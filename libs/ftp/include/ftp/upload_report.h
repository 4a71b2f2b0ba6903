#pragma once
// What the server tells its owner about each upload.

#include <cstdint>
#include <string>

namespace ftp {

// How an upload (STOR, STOU) ended.
enum class UploadEnd {
    STORED,              // complete (226), under its final name
    NO_DATA_CONNECTION,  // the data connection never came (425)
    BROKEN,              // the data connection failed (426)
    TIMED_OUT,           // nothing moved for the stall time (426)
    ABORTED,             // ABOR, or the server closing (426)
    NO_ROOM,             // the disk floor or the address's daily allowance was reached (452): see refusal
    LOCAL_ERROR,         // the file could not be written or named (451)
    REFUSED,             // refused before any data (553, 550): see UploadRefusal
};

// Why an upload was refused before its data.
enum class UploadRefusal {
    NONE,
    HIDDEN_CHARACTERS,  // controls, format or invisible characters (misleading_name_problem)
    NOT_KEPT_TYPE,      // not a document type that is kept (kept_type_problem)
    UNDECODABLE_NAME,   // bytes that are neither UTF-8 nor the Korean code page (949)
    DAILY_LIMIT,        // the address stored its day's files or bytes (452): told once a day per address
    LOW_DISK,           // the receive folder's volume is nearly full (452): told once until space is back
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
    UploadRefusal refusal = UploadRefusal::NONE;  // for REFUSED and NO_ROOM: why
    std::string peer;  // the client's address ("192.168.0.20")
    // A complete upload that could get no name (see `detail`) is still here, under its
    // temporary name; empty for every other.
    std::string kept_at;
};

}  // namespace ftp
