#pragma once
// Every limit of a server and of the sessions it serves, in one place. The defaults are
// those of a scan receiver on an office network: a handful of devices, each sending a
// few files at a time.

#include <asio/ip/address.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ftp/upload_report.h"

namespace ftp {

// A volume's size and what may still be written there, in bytes.
struct DiskSpace {
    std::uint64_t capacity = 0;
    std::uint64_t available = 0;
};

struct Options {
    // The text of the 220 reply that opens every control connection.
    std::string greeting = "FTP server ready.";

    // Control connections at a time in all; 0: no limit.
    std::size_t max_connections = 10;
    // Control connections at a time from one IP address; 0: no limit. Known peers too.
    std::size_t max_connections_per_address = 3;
    // A connection from an address that holds no slot, made while all are taken, waits
    // this long for one to be made free (see make_room in server.cpp), then gets 421.
    std::chrono::milliseconds newcomer_wait = std::chrono::seconds(90);

    // When every slot is taken and a newcomer from an address that holds none waits, one
    // session gives way for it: the longest idle, or a transfer that moved fewer bytes
    // than this within the last window (it ends as a stalled one does: 426, what came
    // kept as ".partial"). A younger transfer is not judged yet.
    std::uint64_t slow_transfer_bytes = 64 * 1024;
    std::chrono::milliseconds slow_transfer_window = std::chrono::seconds(10);
    // A session that stored a file this recently never gives way: the files of one scan
    // job come one after another on one session.
    std::chrono::milliseconds scan_job_gap = std::chrono::seconds(15);
    // Nor one that connected or logged in this recently.
    std::chrono::milliseconds fresh_session_grace = std::chrono::seconds(10);
    // An address whose newcomer had a session closed has no other closed for this long.
    std::chrono::milliseconds room_maker_cooldown = std::chrono::seconds(60);

    // Whether the peer is a device the owner knows (a printer it set up). Its connections
    // are never refused or closed to make room for an unknown peer, and when every slot is
    // taken it gets the slot of an unknown peer's session. Empty: nobody is known.
    std::function<bool(const asio::ip::address&)> is_known_peer;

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

    // An unknown address (not is_known_peer) may store this many files and bytes a day
    // (local time; what is kept as ".partial" counts); past it, 452 before the data, and a
    // running upload that would pass it ends, kept as ".partial".
    std::uint64_t daily_files_per_address = 2000;
    std::uint64_t daily_bytes_per_address = std::uint64_t(2) << 30;
    // An unknown address that got this many numbered names today ("scan (1).pdf", ...)
    // gets names made unique by their arrival time instead ("scan (20270103-...).pdf").
    std::uint64_t numbered_names_per_address = 300;
    // While the receive folder's volume has less free than the smaller of these, uploads
    // are refused with 452 before their data and running ones end (kept as ".partial").
    unsigned disk_floor_percent = 5;
    std::uint64_t disk_floor_bytes = std::uint64_t(2) << 30;
    // The volume's space for a folder. Empty: the system's; tests put a stand-in.
    std::function<std::optional<DiskSpace>(const std::filesystem::path& folder)> disk_space;

    // Puts the network's mark on each file received, once it has its name: its path and
    // the mark's text ("[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=ftp://<peer>/\r\n"). Empty: the
    // system's way, a "Zone.Identifier" stream on Windows (Office then opens the file in
    // Protected View, Windows warns before running anything from it), nothing elsewhere.
    std::function<void(const std::filesystem::path& file, const std::string& mark)> mark_from_network;

    // Called on the serving thread once for each upload that got its 150 reply, when it
    // ends (not for one whose session went before its data connection came), and once
    // for each STOR or STOU refused before its 150 (REFUSED). Must not block: the loop
    // waits for it.
    std::function<void(const UploadReport&)> on_upload;
};

}  // namespace ftp
