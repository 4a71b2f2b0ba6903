// The command table and the commands of the session itself: login, folders, transfer
// parameters. The table says in one place which commands exist, which need a login and
// which right each one needs; the other commands live beside it in session_*_commands.cpp.
#include <algorithm>

#include "ftp/local_folder.h"
#include "quoted_path.h"
#include "session.h"

namespace ftp {

namespace fs = std::filesystem;

namespace {

constexpr bool LOGIN = true;
constexpr bool OPEN = false;
constexpr bool ARG = true;
constexpr bool NO_ARG = false;
constexpr std::optional<Right> NONE = std::nullopt;
// Whether the command does something (and so keeps the session from its idle limit).
constexpr bool ACTS = true;
constexpr bool IDLE = false;

}  // namespace

const Session::Command* Session::find_command(std::string_view name) {
    static const Command TABLE[] = {
        {"USER", &Session::cmd_user, NONE, OPEN, ARG, ACTS},
        {"PASS", &Session::cmd_pass, NONE, OPEN, NO_ARG, ACTS},
        {"ACCT", &Session::cmd_acct, NONE, OPEN, NO_ARG, IDLE},
        {"REIN", &Session::cmd_rein, NONE, OPEN, NO_ARG, IDLE},
        {"QUIT", &Session::cmd_quit, NONE, OPEN, NO_ARG, ACTS},
        {"NOOP", &Session::cmd_noop, NONE, OPEN, NO_ARG, IDLE},
        {"SYST", &Session::cmd_syst, NONE, OPEN, NO_ARG, IDLE},
        {"FEAT", &Session::cmd_feat, NONE, OPEN, NO_ARG, IDLE},
        {"OPTS", &Session::cmd_opts, NONE, OPEN, ARG, IDLE},
        {"HELP", &Session::cmd_help, NONE, OPEN, NO_ARG, IDLE},
        {"PWD", &Session::cmd_pwd, NONE, LOGIN, NO_ARG, IDLE},
        {"XPWD", &Session::cmd_pwd, NONE, LOGIN, NO_ARG, IDLE},
        {"TYPE", &Session::cmd_type, NONE, LOGIN, ARG, IDLE},
        {"STRU", &Session::cmd_stru, NONE, LOGIN, ARG, IDLE},
        {"MODE", &Session::cmd_mode, NONE, LOGIN, ARG, IDLE},
        {"ALLO", &Session::cmd_allo, NONE, LOGIN, NO_ARG, IDLE},
        {"PASV", &Session::cmd_pasv, NONE, LOGIN, NO_ARG, ACTS},
        {"EPSV", &Session::cmd_epsv, NONE, LOGIN, NO_ARG, ACTS},
        {"PORT", &Session::cmd_port, NONE, LOGIN, ARG, ACTS},
        {"EPRT", &Session::cmd_eprt, NONE, LOGIN, ARG, ACTS},
        {"ABOR", &Session::cmd_abor, NONE, LOGIN, NO_ARG, ACTS},
        {"STAT", &Session::cmd_stat, NONE, LOGIN, NO_ARG, IDLE},  // with a path it needs LIST
        {"SITE HELP", &Session::cmd_site_help, NONE, LOGIN, NO_ARG, IDLE},
        {"CWD", &Session::cmd_cwd, Right::CHANGE_DIRECTORY, LOGIN, ARG, ACTS},
        {"XCWD", &Session::cmd_cwd, Right::CHANGE_DIRECTORY, LOGIN, ARG, ACTS},
        {"CDUP", &Session::cmd_cdup, Right::CHANGE_DIRECTORY, LOGIN, NO_ARG, ACTS},
        {"XCUP", &Session::cmd_cdup, Right::CHANGE_DIRECTORY, LOGIN, NO_ARG, ACTS},
        {"LIST", &Session::cmd_list, Right::LIST, LOGIN, NO_ARG, ACTS},
        {"NLST", &Session::cmd_nlst, Right::LIST, LOGIN, NO_ARG, ACTS},
        {"MLSD", &Session::cmd_mlsd, Right::LIST, LOGIN, NO_ARG, ACTS},
        {"MLST", &Session::cmd_mlst, Right::LIST, LOGIN, NO_ARG, IDLE},
        {"SIZE", &Session::cmd_size, Right::LIST, LOGIN, ARG, IDLE},
        {"MDTM", &Session::cmd_mdtm, Right::LIST, LOGIN, ARG, IDLE},
        {"STOR", &Session::cmd_stor, Right::STORE, LOGIN, ARG, ACTS},
        {"STOU", &Session::cmd_stou, Right::STORE, LOGIN, NO_ARG, ACTS},
        {"APPE", &Session::cmd_appe, Right::APPEND, LOGIN, ARG, ACTS},
        {"RETR", &Session::cmd_retr, Right::RETRIEVE, LOGIN, ARG, ACTS},
        {"DELE", &Session::cmd_dele, Right::REMOVE, LOGIN, ARG, ACTS},
        {"RMD", &Session::cmd_rmd, Right::REMOVE, LOGIN, ARG, ACTS},
        {"XRMD", &Session::cmd_rmd, Right::REMOVE, LOGIN, ARG, ACTS},
        {"MKD", &Session::cmd_mkd, Right::MAKE_DIRECTORY, LOGIN, ARG, ACTS},
        {"XMKD", &Session::cmd_mkd, Right::MAKE_DIRECTORY, LOGIN, ARG, ACTS},
        {"RNFR", &Session::cmd_rnfr, Right::RENAME, LOGIN, ARG, ACTS},
        {"RNTO", &Session::cmd_rnto, Right::RENAME, LOGIN, ARG, ACTS},
        {"MFMT", &Session::cmd_mfmt, Right::CHANGE_TIME, LOGIN, ARG, ACTS},
        {"SITE CHMOD", &Session::cmd_site_chmod, Right::CHANGE_MODE, LOGIN, ARG, ACTS},
        {"SITE UTIME", &Session::cmd_mfmt, Right::CHANGE_TIME, LOGIN, ARG, ACTS},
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
    arrived = std::chrono::steady_clock::now();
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
    if (!is_folder(path->real)) {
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

}  // namespace ftp
