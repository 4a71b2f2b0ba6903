#pragma once
// The device's side of "scan to folder": store one file on an FTP server, passive mode,
// binary type, the way the device does it. Loopback servers only.

#include <chrono>
#include <string>

struct FtpDestination {
    std::string server;    // "localhost" or an IPv4 address in 127.0.0.0/8
    std::string port;      // as stored in the entry, text
    std::string user;      // empty: "anonymous"
    std::string password;  // sent with PASS only; never part of an error text
};

// Logs in, changes to no folder, stores content as file_name and quits. Every step has
// the one deadline given. Throws std::runtime_error naming the step, the server and
// the server's reply (or the socket's error) when a step fails.
void ftp_upload(const FtpDestination& destination, const std::string& file_name,
                const std::string& content, std::chrono::milliseconds time_limit);
