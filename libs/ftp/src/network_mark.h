#pragma once
// The mark Windows puts on what comes from the network, put on every received file: Office
// opens such a file in Protected View and Windows warns before anything from it runs.

#include <asio/ip/address.hpp>
#include <filesystem>
#include <string>

namespace ftp {

// The "Zone.Identifier" text for a file from this peer: the Internet zone and where it
// came from ("[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=ftp://192.168.0.20/\r\n").
std::string network_mark(const asio::ip::address& peer);

// Whether write_network_mark writes anything on this system (Windows); elsewhere an
// upload need not find its file's path for it.
bool writes_network_marks();

// Windows: writes the mark as the file's "Zone.Identifier" stream. Elsewhere (and where
// the file system has no streams) nothing. Never throws: a file without its mark is still
// a received file.
void write_network_mark(const std::filesystem::path& file, const std::string& mark);

}  // namespace ftp
