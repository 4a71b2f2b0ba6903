// Commands on files and folders that the receiving user has no right to, for users who
// have: RETR, DELE, RMD, MKD, RNFR, RNTO, MFMT, SITE CHMOD.
#include <algorithm>

#include "ftp/local_folder.h"
#include "listing.h"
#include "local_files.h"
#include "quoted_path.h"
#include "session.h"

namespace ftp {

using asio::ip::tcp;
namespace fs = std::filesystem;

void Session::cmd_retr(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    // Opening refuses what is no regular file (a FIFO, a device).
    auto entry = read_entry(path->real, {});
    if (!entry || entry->is_directory) {
        reply(550, "Failed to open file.");
        return;
    }
    auto file = std::make_shared<std::optional<File>>();
    try {
        file->emplace(path->real, File::Mode::READ);
    } catch (const std::system_error&) {
        reply(550, "Failed to open file.");
        return;
    }
    begin_transfer("Opening data connection.", [this, file](tcp::socket socket) {
        Source source = [file](char* out, std::size_t size) { return (*file)->read(out, size); };
        run_transfer(make_send(std::move(socket), std::move(source), ascii && fs::path::preferred_separator == '/',
                               transfer_pace(), transfer_done()));
    });
}

void Session::cmd_dele(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    if (is_folder(path->real) || !remove_entry(path->real)) {
        reply(550, "Delete operation failed.");
        return;
    }
    reply(250, "Delete operation successful.");
}

void Session::cmd_rmd(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    if (path->virtual_path == "/" || !is_folder(path->real) || !remove_entry(path->real)) {
        reply(550, "Remove directory operation failed.");
        return;
    }
    reply(250, "Remove directory operation successful.");
}

void Session::cmd_mkd(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    if (!make_folder(path->real)) {
        reply(550, "Create directory operation failed.");
        return;
    }
    reply(257, quote_path(path->virtual_path) + " created");
}

void Session::cmd_rnfr(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    if (path->virtual_path == "/" || !entry_exists(path->real)) {
        reply(550, "RNFR command failed.");
        return;
    }
    rename_from = path->real;
    reply(350, "Ready for RNTO.");
}

void Session::cmd_rnto(const std::string& arg) {
    if (!rename_from) {
        reply(503, "RNFR required first.");
        return;
    }
    fs::path from = *rename_from;
    rename_from.reset();
    auto path = resolve(arg);
    if (!path) return;
    if (path->virtual_path == "/" || entry_exists(path->real)) {
        reply(550, "Rename failed.");
        return;
    }
    if (!rename_entry(from, path->real)) {
        reply(550, "Rename failed.");
        return;
    }
    reply(250, "Rename successful.");
}

void Session::cmd_mfmt(const std::string& arg) {
    std::size_t space = arg.find(' ');
    auto when = parse_timeval(arg.substr(0, space));
    if (!when || space == std::string::npos) {
        reply(501, "Syntax error in parameters or arguments.");
        return;
    }
    auto path = resolve(arg.substr(space + 1));
    if (!path) return;
    std::error_code ec;
    fs::last_write_time(path->real, std::chrono::file_clock::from_sys(*when), ec);
    if (ec) {
        reply(550, "Could not set the modification time.");
        return;
    }
    reply(213, "Modify=" + arg.substr(0, 14) + "; " + path->virtual_path);
}

void Session::cmd_site_chmod(const std::string& arg) {
    std::size_t space = arg.find(' ');
    std::string mode = arg.substr(0, space);
    if (space == std::string::npos || mode.empty() || mode.size() > 4 ||
        !std::all_of(mode.begin(), mode.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        reply(501, "Syntax error in parameters or arguments.");
        return;
    }
    auto path = resolve(arg.substr(space + 1));
    if (!path) return;
    std::error_code ec;
    fs::permissions(path->real, static_cast<fs::perms>(std::stoul(mode, nullptr, 8)) & fs::perms::mask, ec);
    if (ec) {
        reply(550, "SITE CHMOD command failed.");
        return;
    }
    reply(200, "SITE CHMOD command ok.");
}

}  // namespace ftp
