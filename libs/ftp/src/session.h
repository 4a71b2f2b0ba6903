#pragma once
// One control connection: reads command lines, runs them through the command table
// and writes the replies. Everything happens on the server's one event loop.

#include <asio.hpp>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "command_line.h"
#include "data_channel.h"
#include "folder_listing.h"
#include "ftp/control_handler.h"
#include "ftp/path_resolver.h"
#include "server_records.h"
#include "transfer.h"

namespace ftp {

// Replies not yet taken by the client, in bytes, above which no more commands are read.
constexpr std::size_t MAX_UNSENT_REPLIES = 64 * 1024;
// How long a session that is to close waits for its last replies to go out.
constexpr auto CLOSE_GRACE = std::chrono::seconds(2);

class Session : public std::enable_shared_from_this<Session> {
public:
    // on_end runs once, when the session is gone (for the server's connection counts);
    // on_free each time a transfer has ended (its slot may now be given to another).
    // `known`: the peer is one the owner knows (Options::is_known_peer). `records`: the
    // server's, shared by its sessions (a fresh one when empty). `peer`: the client's
    // address as the server saw it (asked of the socket when not given).
    Session(asio::io_context& io, asio::ip::tcp::socket socket, std::shared_ptr<const ControlHandler> handler,
            std::function<void()> on_end, std::function<void()> on_free = {}, bool known = false,
            std::shared_ptr<ServerRecords> records = {}, std::optional<asio::ip::address> peer = {});
    ~Session();

    void start();
    // Closes the control connection, any data connection and any transfer at once.
    void close();

    // What the session would give up for a newcomer now; empty when it may not be closed
    // for one (a known peer's, one closing already, and for an unknown newcomer one that
    // is fresh, stored a file a moment ago or moves its data at a fair pace: Options).
    struct Offer {
        bool transferring = false;
        std::uint64_t recent_bytes = 0;  // of its transfer, within the recent window
        std::chrono::steady_clock::time_point last_active;
        // Whether this offer goes before the other: idle ones first, the longest idle
        // first, then the slowest transfer.
        bool better_than(const Offer& other) const {
            if (transferring != other.transferring) return !transferring;
            if (transferring) return recent_bytes < other.recent_bytes;
            return last_active < other.last_active;
        }
    };
    std::optional<Offer> offer_for(bool newcomer_known) const;
    // Ends the session for a newcomer: a running transfer ends as a stalled one (426),
    // then 421 and the connection closes.
    void leave_for_newcomer();

    // One entry of the command table.
    struct Command {
        std::string_view name;
        void (Session::*run)(const std::string& argument);
        std::optional<Right> right;  // empty: no right needed
        bool needs_login;
        bool needs_argument;
        bool does_something;  // renews the idle limit (NOOP, PWD, HELP, ... do not)
    };

private:
    static const Command* find_command(std::string_view name);

    void read_next();
    void read_when_room();  // reads the next command unless too many replies wait
    bool output_full() const { return unsent >= MAX_UNSENT_REPLIES || streams > 0; }
    void on_line(std::string line);
    void execute(const std::string& line);
    void drain_queue();
    void arm_idle_timer();
    void arm_login_timer();

    void reply(int code, std::string_view text);
    void reply_lines(int code, const std::vector<std::string>& lines);  // multi-line reply
    // A multi-line reply whose middle lines come from `lines` (CR LF after each) as the
    // client takes them: first_line and last_line are its first and last.
    void reply_streamed(int code, const std::string& first_line, Source lines, const std::string& last_line);
    void queue(std::string text);
    // Closes once the replies are out, or after CLOSE_GRACE whether or not they could be sent.
    void close_after_reply();
    void write_next();
    void write_stream_piece();

    // A path argument inside the home; replies 550/553 itself and returns empty on refusal.
    std::optional<ResolvedPath> resolve(std::string_view arg);
    Rights rights() const;

    // Replies 150, waits for the data connection and hands it on; replies 425 when
    // there is none. While it runs, other commands wait their turn.
    // `not_connected` runs when the data connection failed or never came (425).
    void begin_transfer(std::string_view opening, std::function<void(asio::ip::tcp::socket)> connected,
                        std::function<void()> not_connected = {});
    void run_transfer(std::shared_ptr<Transfer> transfer);
    void end_transfer(TransferEnd end, const std::string& detail);
    void say_leaving_for_newcomer();
    void transfer_finished();  // the last reply of a transfer is queued: go on or close
    TransferDone transfer_done();
    TransferPace transfer_pace() const;
    void store(const ResolvedPath& path, std::string opening);
    // Tells on_upload of an upload refused before its data.
    void report_refused(std::string_view arg, UploadRefusal why);
    void send_listing(Source listing);
    // The listing of a folder, made while it is sent, or the one line of a file; empty
    // after replying 550 or 501.
    std::optional<Source> directory_listing(const ResolvedPath& dir, ListingStyle style);

    // Commands, in the order of the table.
    void cmd_user(const std::string& arg);
    void cmd_pass(const std::string& arg);
    void cmd_acct(const std::string& arg);
    void cmd_rein(const std::string& arg);
    void cmd_quit(const std::string& arg);
    void cmd_noop(const std::string& arg);
    void cmd_syst(const std::string& arg);
    void cmd_feat(const std::string& arg);
    void cmd_opts(const std::string& arg);
    void cmd_help(const std::string& arg);
    void cmd_pwd(const std::string& arg);
    void cmd_cwd(const std::string& arg);
    void cmd_cdup(const std::string& arg);
    void cmd_type(const std::string& arg);
    void cmd_stru(const std::string& arg);
    void cmd_mode(const std::string& arg);
    void cmd_allo(const std::string& arg);
    void cmd_pasv(const std::string& arg);
    void cmd_epsv(const std::string& arg);
    void cmd_port(const std::string& arg);
    void cmd_eprt(const std::string& arg);
    void cmd_abor(const std::string& arg);
    void cmd_stat(const std::string& arg);
    void cmd_list(const std::string& arg);
    void cmd_nlst(const std::string& arg);
    void cmd_mlsd(const std::string& arg);
    void cmd_mlst(const std::string& arg);
    void cmd_size(const std::string& arg);
    void cmd_mdtm(const std::string& arg);
    void cmd_stor(const std::string& arg);
    void cmd_stou(const std::string& arg);
    void cmd_appe(const std::string& arg);
    void cmd_retr(const std::string& arg);
    void cmd_dele(const std::string& arg);
    void cmd_rmd(const std::string& arg);
    void cmd_mkd(const std::string& arg);
    void cmd_rnfr(const std::string& arg);
    void cmd_rnto(const std::string& arg);
    void cmd_mfmt(const std::string& arg);
    void cmd_site_chmod(const std::string& arg);
    void cmd_site_help(const std::string& arg);

    void set_active(const asio::ip::address& address, unsigned port);
    void set_passive(bool extended);

    asio::io_context& io;
    asio::ip::tcp::socket control;
    std::shared_ptr<const ControlHandler> handler;
    std::function<void()> on_end;
    asio::streambuf input;
    asio::steady_timer idle_timer;
    asio::steady_timer login_timer;
    asio::steady_timer close_timer;
    std::function<void()> on_free;
    // A reply's text, or its middle lines yet to be made (a stream).
    struct Outgoing {
        std::string text;
        Source stream;
    };
    std::deque<Outgoing> outbox;
    std::size_t unsent = 0;   // bytes of the texts in the outbox
    std::size_t streams = 0;  // streams in the outbox
    std::string piece;        // the part of a stream being written
    bool at_line_start = true;
    bool writing = false;
    bool read_paused = false;
    bool closing = false;
    bool closed = false;
    bool known_peer = false;
    asio::ip::address peer;  // the client's address (IPv4 for a mapped one)
    std::shared_ptr<ServerRecords> records;
    bool leaving_for_newcomer = false;
    std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point arrived = last_activity;  // connected, or logged in
    std::optional<std::chrono::steady_clock::time_point> last_stored;

    const User* user = nullptr;
    std::optional<std::string> given_user;
    std::filesystem::path home;
    std::string cwd = "/";
    bool ascii = true;
    bool epsv_only = false;
    std::optional<std::filesystem::path> rename_from;

    std::shared_ptr<DataChannel> data;       // set up by PASV/EPSV/PORT/EPRT, used by one transfer
    std::shared_ptr<DataChannel> connecting; // the channel a transfer is waiting on
    std::shared_ptr<Transfer> transfer;
    bool busy = false;                       // from the 150 reply to the transfer's last reply
    bool aborting = false;
    std::deque<std::string> waiting_lines;   // commands sent while a transfer runs
};

}  // namespace ftp
