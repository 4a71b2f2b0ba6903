// Listings and file information: STAT of a path, LIST, NLST, MLSD, MLST, SIZE, MDTM.
#include <algorithm>

#include "listing.h"
#include "platform/paths.h"
#include "session.h"

namespace ftp {

using asio::ip::tcp;
namespace fs = std::filesystem;

namespace {

// LIST and NLST take ls options ("-la") before the path; they are not part of it.
std::string strip_list_options(const std::string& arg) {
    std::size_t at = 0;
    while (at < arg.size() && arg[at] == '-') {
        std::size_t space = arg.find(' ', at);
        if (space == std::string::npos) return {};
        at = arg.find_first_not_of(' ', space);
        if (at == std::string::npos) return {};
    }
    return arg.substr(at);
}

std::string utf8_name(const fs::path& p) { return platform::path_to_utf8(p.filename()); }

// Gives out text made beforehand.
Source text_source(std::string text) {
    auto content = std::make_shared<std::string>(std::move(text));
    auto offset = std::make_shared<std::size_t>(0);
    return [content, offset](char* out, std::size_t size) {
        std::size_t n = std::min(size, content->size() - *offset);
        std::copy_n(content->data() + *offset, n, out);
        *offset += n;
        return n;
    };
}

}  // namespace

void Session::cmd_stat(const std::string& arg) {
    if (!arg.empty()) {
        if (!rights().has(Right::LIST)) {
            reply(550, "Permission denied.");
            return;
        }
        auto path = resolve(strip_list_options(arg));
        if (!path) return;
        auto source = directory_listing(*path, ListingStyle::LIST);
        if (!source) return;
        // Made as the client takes it, like LIST: a big folder never holds the loop.
        reply_streamed(213, "Status of " + path->virtual_path + ":", std::move(*source), "End of status");
        return;
    }
    if (busy) {
        reply(213, "Status: " + std::to_string(transfer ? transfer->bytes() : 0) + " bytes transferred.");
        return;
    }
    reply_lines(211, {"FTP server status:", "Logged in as " + (user ? user->name : std::string("nobody")),
                      std::string("TYPE: ") + (ascii ? "ASCII" : "BINARY"), "End of status"});
}

std::optional<Source> Session::directory_listing(const ResolvedPath& dir, ListingStyle style) {
    auto self_entry = read_entry(dir.real, utf8_name(dir.real));
    if (!self_entry) {
        reply(550, "No such file or directory.");
        return std::nullopt;
    }
    if (!self_entry->is_directory) {
        if (style == ListingStyle::MACHINE) {
            reply(501, "Not a directory.");
            return std::nullopt;
        }
        self_entry->name = dir.virtual_path.substr(dir.virtual_path.rfind('/') + 1);
        auto now = std::chrono::system_clock::now();
        return text_source((style == ListingStyle::NAMES ? self_entry->name : list_line(*self_entry, now)) + "\r\n");
    }
    std::string first_line;
    if (style == ListingStyle::MACHINE) first_line = mlsx_facts(*self_entry, rights(), "cdir") + ".\r\n";
    try {
        auto listing = std::make_shared<FolderListing>(home, dir, style, rights(), std::move(first_line));
        return Source([listing](char* out, std::size_t size) { return listing->fill(out, size); });
    } catch (const std::system_error&) {
        reply(550, "Could not read the directory.");
        return std::nullopt;
    }
}

void Session::send_listing(Source listing) {
    begin_transfer("Here comes the directory listing.", [this, listing = std::move(listing)](tcp::socket socket) {
        run_transfer(make_send(std::move(socket), listing, false, transfer_pace(),
                               transfer_done()));
    });
}

void Session::cmd_list(const std::string& arg) {
    auto path = resolve(strip_list_options(arg));
    if (!path) return;
    if (auto listing = directory_listing(*path, ListingStyle::LIST)) send_listing(std::move(*listing));
}

void Session::cmd_nlst(const std::string& arg) {
    auto path = resolve(strip_list_options(arg));
    if (!path) return;
    if (auto listing = directory_listing(*path, ListingStyle::NAMES)) send_listing(std::move(*listing));
}

void Session::cmd_mlsd(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    if (auto listing = directory_listing(*path, ListingStyle::MACHINE)) send_listing(std::move(*listing));
}

void Session::cmd_mlst(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    auto entry = read_entry(path->real, path->virtual_path);
    if (!entry) {
        reply(550, "No such file or directory.");
        return;
    }
    reply_lines(250, {"Listing " + path->virtual_path, mlsx_facts(*entry, rights()) + path->virtual_path, "End"});
}

void Session::cmd_size(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    auto entry = read_entry(path->real, {});
    if (!entry || entry->is_directory) {
        reply(550, "Could not get file size.");
        return;
    }
    reply(213, std::to_string(entry->size));
}

void Session::cmd_mdtm(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    auto entry = read_entry(path->real, {});
    if (!entry || entry->is_directory) {
        reply(550, "Could not get file modification time.");
        return;
    }
    reply(213, timeval(entry->modified));
}

}  // namespace ftp
