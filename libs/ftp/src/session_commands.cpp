// The command table and the commands. The table says in one place which commands exist,
// which need a login and which right each one needs.
#include <algorithm>
#include <array>
#include <random>

#include "error_text.h"
#include "listing.h"
#include "local_files.h"
#include "platform/paths.h"
#include "session.h"
#include "upload.h"

namespace ftp {

using asio::ip::tcp;
namespace fs = std::filesystem;

namespace {

constexpr bool LOGIN = true;
constexpr bool OPEN = false;
constexpr bool ARG = true;
constexpr bool NO_ARG = false;
constexpr std::optional<Right> NONE = std::nullopt;

// "\"" inside a quoted path is written twice (RFC 959, 257 replies).
std::string quote_path(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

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

// All that the source gives, at once.
std::string drain(const Source& source) {
    std::string text;
    std::array<char, 64 * 1024> piece;
    while (std::size_t n = source(piece.data(), piece.size())) {
        if (n != SOURCE_NOT_YET) text.append(piece.data(), n);
    }
    return text;
}

}  // namespace

const Session::Command* Session::find_command(std::string_view name) {
    static const Command TABLE[] = {
        {"USER", &Session::cmd_user, NONE, OPEN, ARG},
        {"PASS", &Session::cmd_pass, NONE, OPEN, NO_ARG},
        {"ACCT", &Session::cmd_acct, NONE, OPEN, NO_ARG},
        {"REIN", &Session::cmd_rein, NONE, OPEN, NO_ARG},
        {"QUIT", &Session::cmd_quit, NONE, OPEN, NO_ARG},
        {"NOOP", &Session::cmd_noop, NONE, OPEN, NO_ARG},
        {"SYST", &Session::cmd_syst, NONE, OPEN, NO_ARG},
        {"FEAT", &Session::cmd_feat, NONE, OPEN, NO_ARG},
        {"OPTS", &Session::cmd_opts, NONE, OPEN, ARG},
        {"HELP", &Session::cmd_help, NONE, OPEN, NO_ARG},
        {"PWD", &Session::cmd_pwd, NONE, LOGIN, NO_ARG},
        {"XPWD", &Session::cmd_pwd, NONE, LOGIN, NO_ARG},
        {"TYPE", &Session::cmd_type, NONE, LOGIN, ARG},
        {"STRU", &Session::cmd_stru, NONE, LOGIN, ARG},
        {"MODE", &Session::cmd_mode, NONE, LOGIN, ARG},
        {"ALLO", &Session::cmd_allo, NONE, LOGIN, NO_ARG},
        {"PASV", &Session::cmd_pasv, NONE, LOGIN, NO_ARG},
        {"EPSV", &Session::cmd_epsv, NONE, LOGIN, NO_ARG},
        {"PORT", &Session::cmd_port, NONE, LOGIN, ARG},
        {"EPRT", &Session::cmd_eprt, NONE, LOGIN, ARG},
        {"ABOR", &Session::cmd_abor, NONE, LOGIN, NO_ARG},
        {"STAT", &Session::cmd_stat, NONE, LOGIN, NO_ARG},  // with a path it needs LIST
        {"SITE HELP", &Session::cmd_site_help, NONE, LOGIN, NO_ARG},
        {"CWD", &Session::cmd_cwd, Right::CHANGE_DIRECTORY, LOGIN, ARG},
        {"XCWD", &Session::cmd_cwd, Right::CHANGE_DIRECTORY, LOGIN, ARG},
        {"CDUP", &Session::cmd_cdup, Right::CHANGE_DIRECTORY, LOGIN, NO_ARG},
        {"XCUP", &Session::cmd_cdup, Right::CHANGE_DIRECTORY, LOGIN, NO_ARG},
        {"LIST", &Session::cmd_list, Right::LIST, LOGIN, NO_ARG},
        {"NLST", &Session::cmd_nlst, Right::LIST, LOGIN, NO_ARG},
        {"MLSD", &Session::cmd_mlsd, Right::LIST, LOGIN, NO_ARG},
        {"MLST", &Session::cmd_mlst, Right::LIST, LOGIN, NO_ARG},
        {"SIZE", &Session::cmd_size, Right::LIST, LOGIN, ARG},
        {"MDTM", &Session::cmd_mdtm, Right::LIST, LOGIN, ARG},
        {"STOR", &Session::cmd_stor, Right::STORE, LOGIN, ARG},
        {"STOU", &Session::cmd_stou, Right::STORE, LOGIN, NO_ARG},
        {"APPE", &Session::cmd_appe, Right::APPEND, LOGIN, ARG},
        {"RETR", &Session::cmd_retr, Right::RETRIEVE, LOGIN, ARG},
        {"DELE", &Session::cmd_dele, Right::REMOVE, LOGIN, ARG},
        {"RMD", &Session::cmd_rmd, Right::REMOVE, LOGIN, ARG},
        {"XRMD", &Session::cmd_rmd, Right::REMOVE, LOGIN, ARG},
        {"MKD", &Session::cmd_mkd, Right::MAKE_DIRECTORY, LOGIN, ARG},
        {"XMKD", &Session::cmd_mkd, Right::MAKE_DIRECTORY, LOGIN, ARG},
        {"RNFR", &Session::cmd_rnfr, Right::RENAME, LOGIN, ARG},
        {"RNTO", &Session::cmd_rnto, Right::RENAME, LOGIN, ARG},
        {"MFMT", &Session::cmd_mfmt, Right::CHANGE_TIME, LOGIN, ARG},
        {"SITE CHMOD", &Session::cmd_site_chmod, Right::CHANGE_MODE, LOGIN, ARG},
        {"SITE UTIME", &Session::cmd_mfmt, Right::CHANGE_TIME, LOGIN, ARG},
    };
    for (const auto& command : TABLE) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

// ---- Login and session ----------------------------------------------------------

void Session::cmd_user(const std::string& arg) {
    if (user) {
        reply(530, "Can't change to another user.");
        return;
    }
    // The same answer for every name, so that the reply does not tell who exists.
    given_user = arg;
    reply(331, "Please specify the password.");
}

void Session::cmd_pass(const std::string& arg) {
    if (user) {
        reply(230, "Already logged in.");
        return;
    }
    if (!given_user) {
        reply(503, "Login with USER first.");
        return;
    }
    const User* found = handler->users().find(*given_user);
    given_user.reset();
    if (!found || !handler->users().accepts(*found, arg)) {
        reply(530, "Login incorrect.");
        return;
    }
    user = found;
    login_timer.cancel();
    home = found->home;
    cwd = "/";
    reply(230, "Login successful.");
}

void Session::cmd_acct(const std::string&) { reply(502, "ACCT not implemented."); }
void Session::cmd_rein(const std::string&) { reply(502, "REIN not implemented."); }

void Session::cmd_quit(const std::string&) {
    reply(221, "Goodbye.");
    close_after_reply();
}

void Session::cmd_noop(const std::string&) { reply(200, "NOOP ok."); }
void Session::cmd_syst(const std::string&) { reply(215, "UNIX Type: L8"); }

void Session::cmd_feat(const std::string&) {
    reply_lines(211, {"Features:", "EPRT", "EPSV", "MDTM", "MFMT", "MLST type*;size*;modify*;perm*;", "PASV",
                      "SIZE", "TVFS", "UTF8", "End"});
}

void Session::cmd_opts(const std::string& arg) {
    std::string upper = arg;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "UTF8 ON" || upper == "UTF8" || upper == "UTF-8 ON") {
        reply(200, "Always in UTF8 mode.");
    } else if (upper == "UTF8 OFF") {
        reply(504, "UTF8 cannot be turned off.");
    } else if (upper.rfind("MLST", 0) == 0) {
        reply(200, "MLST OPTS type;size;modify;perm;");
    } else {
        reply(501, "Option not understood.");
    }
}

void Session::cmd_help(const std::string&) {
    reply_lines(214, {"The following commands are recognized:",
                      "ABOR ALLO APPE CDUP CWD DELE EPRT EPSV FEAT HELP LIST MDTM MFMT MKD MLSD MLST",
                      "MODE NLST NOOP OPTS PASS PASV PORT PWD QUIT RETR RMD RNFR RNTO SITE SIZE STAT",
                      "STOR STOU STRU SYST TYPE USER", "Help OK."});
}

void Session::cmd_site_help(const std::string&) { reply(214, "CHMOD UTIME HELP"); }

// ---- Folders --------------------------------------------------------------------

void Session::cmd_pwd(const std::string&) { reply(257, quote_path(cwd) + " is the current directory"); }

void Session::cmd_cwd(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    std::error_code ec;
    if (!fs::is_directory(path->real, ec)) {
        reply(550, "Failed to change directory.");
        return;
    }
    cwd = path->virtual_path;
    reply(250, "Directory successfully changed.");
}

void Session::cmd_cdup(const std::string&) { cmd_cwd(".."); }

// ---- Transfer parameters --------------------------------------------------------

void Session::cmd_type(const std::string& arg) {
    std::string t = arg;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (t == "A" || t == "A N") {
        ascii = true;
        reply(200, "Switching to ASCII mode.");
    } else if (t == "I" || t == "L 8" || t == "L8") {
        ascii = false;
        reply(200, "Switching to Binary mode.");
    } else {
        reply(504, "Type not supported.");
    }
}

void Session::cmd_stru(const std::string& arg) {
    if (arg == "F" || arg == "f") reply(200, "Structure set to F.");
    else reply(504, "Only file structure is supported.");
}

void Session::cmd_mode(const std::string& arg) {
    if (arg == "S" || arg == "s") reply(200, "Mode set to S.");
    else reply(504, "Only stream mode is supported.");
}

void Session::cmd_allo(const std::string&) { reply(202, "ALLO not needed."); }

// ---- Data connections -----------------------------------------------------------

void Session::set_passive(bool extended) {
    std::error_code ec;
    auto local = control.local_endpoint(ec);
    tcp::endpoint peer;
    if (!ec) peer = control.remote_endpoint(ec);
    if (ec) {
        reply(425, "Can't open passive connection.");
        return;
    }
    auto address = plain_address(local.address());
    if (!extended && !address.is_v4()) {
        reply(522, "Network protocol not supported, use EPSV.");
        return;
    }
    if (data) data->close();
    try {
        data = DataChannel::passive(io, address.is_v4() ? address : local.address(), peer.address());
    } catch (const std::system_error& e) {
        reply(425, "Can't open passive connection: " + error_text(e.code()));
        return;
    }
    unsigned port = data->port();
    if (extended) {
        reply(229, "Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
        return;
    }
    auto bytes = address.to_v4().to_bytes();
    reply(227, "Entering Passive Mode (" + std::to_string(bytes[0]) + "," + std::to_string(bytes[1]) + "," +
                   std::to_string(bytes[2]) + "," + std::to_string(bytes[3]) + "," + std::to_string(port / 256) +
                   "," + std::to_string(port % 256) + ").");
}

void Session::cmd_pasv(const std::string&) {
    if (epsv_only) {
        reply(501, "Only EPSV after EPSV ALL.");
        return;
    }
    set_passive(false);
}
void Session::cmd_epsv(const std::string& arg) {
    if (arg == "ALL" || arg == "all") {
        epsv_only = true;  // RFC 2428: from now on only EPSV sets up data connections
        reply(200, "EPSV ALL ok.");
        return;
    }
    set_passive(true);
}

void Session::set_active(const asio::ip::address& address, unsigned port) {
    if (epsv_only) {
        reply(501, "Only EPSV after EPSV ALL.");
        return;
    }
    std::error_code ec;
    auto peer = control.remote_endpoint(ec);
    tcp::endpoint local;
    if (!ec) local = control.local_endpoint(ec);
    // Only the client itself, and never a privileged port: no bouncing to third parties.
    if (ec || plain_address(address) != plain_address(peer.address()) || port < 1024 || port > 65535) {
        reply(500, "Illegal PORT command.");
        return;
    }
    if (data) data->close();
    data = DataChannel::active(io, local.address(),
                               tcp::endpoint(peer.address(), static_cast<std::uint16_t>(port)));
    reply(200, "PORT command successful. Consider using PASV.");
}

void Session::cmd_port(const std::string& arg) {
    std::array<unsigned, 6> n{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (at < arg.size() && arg[at] >= '0' && arg[at] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(arg[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value > 255 || (i < 5 && (at >= arg.size() || arg[at] != ',')) ||
            (i == 5 && at != arg.size())) {
            reply(501, "Illegal PORT command.");
            return;
        }
        n[i] = value;
        ++at;
    }
    asio::ip::address_v4 address({static_cast<unsigned char>(n[0]), static_cast<unsigned char>(n[1]),
                                  static_cast<unsigned char>(n[2]), static_cast<unsigned char>(n[3])});
    set_active(address, n[4] * 256 + n[5]);
}

void Session::cmd_eprt(const std::string& arg) {
    // |1|132.235.1.2|6275|  (any printable delimiter)
    if (arg.size() < 7) {
        reply(501, "Illegal EPRT command.");
        return;
    }
    char d = arg[0];
    std::size_t a = arg.find(d, 1), b = a == std::string::npos ? a : arg.find(d, a + 1),
                c = b == std::string::npos ? b : arg.find(d, b + 1);
    if (c == std::string::npos || c + 1 != arg.size()) {
        reply(501, "Illegal EPRT command.");
        return;
    }
    std::string protocol = arg.substr(1, a - 1), host = arg.substr(a + 1, b - a - 1), port = arg.substr(b + 1, c - b - 1);
    if (protocol != "1" && protocol != "2") {
        reply(522, "Network protocol not supported, use (1,2)");
        return;
    }
    std::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    bool digits = !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char ch) {
        return ch >= '0' && ch <= '9';
    });
    if (ec || !digits || (protocol == "1") != address.is_v4()) {
        reply(501, "Illegal EPRT command.");
        return;
    }
    set_active(address, static_cast<unsigned>(std::stoul(port)));
}

void Session::cmd_abor(const std::string&) {
    if (!busy) {
        if (data) data->close();
        data.reset();
        reply(225, "No transfer to abort.");
        return;
    }
    aborting = true;
    if (transfer) {
        auto t = transfer;
        t->abort();  // replies 426
    } else if (connecting) {
        auto c = connecting;
        c->close();  // replies 426 through the waiting transfer
    }
    reply(226, "ABOR successful.");
    transfer_finished();
}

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
        const std::string listing = drain(*source);
        std::vector<std::string> lines{"Status of " + path->virtual_path + ":"};
        std::size_t start = 0;
        while (start < listing.size()) {
            std::size_t end = listing.find("\r\n", start);
            lines.push_back(listing.substr(start, end - start));
            start = end + 2;
        }
        lines.push_back("End of status");
        reply_lines(213, lines);
        return;
    }
    if (busy) {
        reply(213, "Status: " + std::to_string(transfer ? transfer->bytes() : 0) + " bytes transferred.");
        return;
    }
    reply_lines(211, {"FTP server status:", "Logged in as " + (user ? user->name : std::string("nobody")),
                      std::string("TYPE: ") + (ascii ? "ASCII" : "BINARY"), "End of status"});
}

// ---- Listings and file information ----------------------------------------------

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
        run_transfer(make_send(std::move(socket), listing, false, handler->options().data_stall_timeout,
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

// ---- Storing --------------------------------------------------------------------

void Session::store(const ResolvedPath& path, std::string opening) {
    if (path.virtual_path == "/") {
        reply(553, "Could not create file.");
        return;
    }
    if (!data) {
        reply(425, "Use PORT, PASV, EPRT or EPSV first.");
        return;
    }
    // The file is made now, in the folder as it is now: what happens to the path before
    // the data connection comes no longer matters.
    std::shared_ptr<Upload> upload;
    try {
        upload = std::make_shared<Upload>(control.get_executor(), home, path.virtual_path, handler->options().on_upload);
    } catch (const std::system_error& e) {
        report_refused(path.virtual_path, e.code() == std::errc::file_exists ? UploadRefusal::NOT_A_FILE : UploadRefusal::NO_FOLDER);
        reply(553, "Could not create file.");
        return;
    }
    begin_transfer(
        opening,
        [this, upload](tcp::socket socket) {
            // The transfer holds its session (and the upload) until it ends.
            TransferDone done = [self = shared_from_this(), upload](TransferEnd end, std::uint64_t bytes,
                                                                     const std::string& detail) {
                upload->finish(upload_end(end), bytes, detail, [self, end, detail](const UploadReport& stored) {
                    self->end_transfer(end == TransferEnd::COMPLETE && stored.end != UploadEnd::STORED ? TransferEnd::LOCAL_ERROR : end,
                                       detail);
                });
            };
            run_transfer(make_receive(std::move(socket), upload->take_file(), handler->options().data_stall_timeout,
                                      std::move(done)));
        },
        [upload] { upload->finish(UploadEnd::NO_DATA_CONNECTION, 0, {}); });
}

void Session::report_refused(std::string_view arg, UploadRefusal why) {
    if (handler->options().on_upload) handler->options().on_upload(refused_upload(cwd, arg, why));
}

void Session::cmd_stor(const std::string& arg) {
    std::optional<ResolvedPath> path;
    UploadRefusal why = upload_refusal(home, cwd, arg, path);
    if (why == UploadRefusal::NONE) {
        store(*path, "Ok to send data.");
        return;
    }
    report_refused(arg, why);
    if (why == UploadRefusal::OUTSIDE_HOME) reply(550, "Permission denied.");
    else if (why == UploadRefusal::NOT_A_FILE) reply(553, "Could not create file.");
    else reply(553, "File name not allowed.");
}

void Session::cmd_appe(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    std::error_code ec;
    if (path->virtual_path == "/" || fs::is_directory(path->real, ec) || !fs::is_directory(path->real.parent_path(), ec)) {
        reply(553, "Could not create file.");
        return;
    }
    fs::path target = path->real;
    begin_transfer("Ok to send data.", [this, target](tcp::socket socket) {
        try {
            File file(target, File::Mode::WRITE_APPEND);
            run_transfer(make_receive(std::move(socket), std::move(file), handler->options().data_stall_timeout,
                                      transfer_done()));
        } catch (const std::system_error&) {
            std::error_code ignored;
            socket.close(ignored);
            reply(553, "Could not create file.");
            transfer_finished();
        }
    });
}

void Session::cmd_stou(const std::string& arg) {
    // A fresh name in the working folder (or after the given stem), never one that exists.
    std::string stem = arg.empty() ? "upload" : arg;
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + "." + std::to_string(random() % 1000000);
        auto path = resolve_in_home(home, cwd, name);
        if (!path) break;
        std::error_code ec;
        if (entry_exists(path->real)) continue;
        store(*path, "FILE: " + name);
        return;
    }
    reply(553, "Could not create a unique file name.");
}

// ---- Commands the receiving user has no right to, for users who have ------------

void Session::cmd_retr(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    std::error_code ec;
    if (!fs::is_regular_file(path->real, ec)) {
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
                               handler->options().data_stall_timeout, transfer_done()));
    });
}

void Session::cmd_dele(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    std::error_code ec;
    if (fs::is_directory(path->real, ec) || !fs::remove(path->real, ec)) {
        reply(550, "Delete operation failed.");
        return;
    }
    reply(250, "Delete operation successful.");
}

void Session::cmd_rmd(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    std::error_code ec;
    if (path->virtual_path == "/" || !fs::is_directory(path->real, ec) || !fs::remove(path->real, ec)) {
        reply(550, "Remove directory operation failed.");
        return;
    }
    reply(250, "Remove directory operation successful.");
}

void Session::cmd_mkd(const std::string& arg) {
    auto path = resolve(arg);
    if (!path) return;
    std::error_code ec;
    if (!fs::create_directory(path->real, ec)) {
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
    std::error_code ec;
    if (path->virtual_path == "/" || entry_exists(path->real)) {
        reply(550, "Rename failed.");
        return;
    }
    fs::rename(from, path->real, ec);
    if (ec) {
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
