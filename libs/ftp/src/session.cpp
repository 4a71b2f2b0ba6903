#include "session.h"

#include <array>

namespace ftp {

using asio::ip::tcp;

namespace {
// Commands a client may send while a transfer runs before we stop listening to it.
constexpr std::size_t MAX_WAITING_LINES = 16;
// How much of a streamed reply is made at a time: a pass of the loop, a few milliseconds.
constexpr std::size_t STREAM_PIECE = 32 * 1024;

bool runs_during_transfer(const std::string& line) {
    auto parsed = parse_command_line(line);
    return parsed && (parsed->verb == "ABOR" || parsed->verb == "STAT" || parsed->verb == "QUIT" ||
                      parsed->verb == "NOOP");
}
}  // namespace

Session::Session(asio::io_context& io_context, tcp::socket socket, std::shared_ptr<const ControlHandler> h,
                 std::function<void()> end, std::function<void()> free, bool known,
                 std::shared_ptr<ServerRecords> shared, std::optional<asio::ip::address> peer_address)
    : io(io_context), control(std::move(socket)), handler(std::move(h)), on_end(std::move(end)), input(MAX_COMMAND_LINE),
      idle_timer(control.get_executor()), login_timer(control.get_executor()), close_timer(control.get_executor()),
      on_free(std::move(free)), known_peer(known), records(shared ? std::move(shared) : std::make_shared<ServerRecords>(handler->options())) {
    if (peer_address) {
        peer = *peer_address;
        return;
    }
    std::error_code ec;
    auto endpoint = control.remote_endpoint(ec);
    if (!ec) peer = plain_address(endpoint.address());
}

Session::~Session() {
    // A data listener lives no longer than its session, however the session ends.
    if (connecting) connecting->close();
    if (data) data->close();
    if (on_end) on_end();
}

void Session::start() {
    reply(220, handler->options().greeting);
    arm_idle_timer();
    arm_login_timer();
    read_next();
}

// Set once, when the connection is made: nothing but a login stops it.
void Session::arm_login_timer() {
    login_timer.expires_after(handler->options().login_timeout);
    login_timer.async_wait([weak = weak_from_this()](std::error_code ec) {
        auto self = weak.lock();
        if (ec || !self || self->closed || self->user) return;
        self->reply(421, "Login timeout.");
        self->close_after_reply();
    });
}

void Session::close() {
    if (closed) return;
    closed = true;
    std::error_code ignored;
    idle_timer.cancel();
    login_timer.cancel();
    close_timer.cancel();
    if (transfer) {
        auto t = std::move(transfer);
        t->abort();
    }
    if (connecting) connecting->close();
    if (data) data->close();
    data.reset();
    connecting.reset();
    control.shutdown(tcp::socket::shutdown_both, ignored);
    control.close(ignored);
}

void Session::arm_idle_timer() {
    idle_timer.expires_after(handler->options().idle_timeout);
    idle_timer.async_wait([weak = weak_from_this()](std::error_code ec) {
        auto self = weak.lock();
        if (ec || !self || self->closed) return;
        if (self->busy) {
            self->arm_idle_timer();  // a transfer has its own stall clock
            return;
        }
        self->reply(421, "Timeout.");
        self->close_after_reply();
    });
}

void Session::read_next() {
    asio::async_read_until(control, input, '\n', [self = shared_from_this()](std::error_code ec, std::size_t n) {
        if (self->closed) return;
        if (ec == asio::error::not_found) {
            // The line filled the whole buffer without an end: refuse and hang up.
            self->reply(500, "Command line too long.");
            self->close_after_reply();
            return;
        }
        if (ec) {
            // A client that hangs up during an upload still gets what it sent stored:
            // the transfer runs to its end, then the session closes. One that hangs up
            // before its data connection came has nothing in flight: it ends now.
            if (self->transfer) {
                self->closing = true;
                return;
            }
            self->close();
            return;
        }
        std::string line(asio::buffers_begin(self->input.data()), asio::buffers_begin(self->input.data()) + n);
        self->input.consume(n);
        self->on_line(std::move(line));
        self->read_when_room();
    });
}

// A client that sends without reading its replies is read no further until they have
// gone out, so that they cannot pile up.
void Session::read_when_room() {
    if (closed || closing) return;
    if (output_full()) {
        read_paused = true;
        return;
    }
    read_paused = false;
    read_next();
}

void Session::close_after_reply() {
    closing = true;
    write_next();
    close_timer.expires_after(CLOSE_GRACE);
    close_timer.async_wait([weak = weak_from_this()](std::error_code ec) {
        auto self = weak.lock();
        if (ec || !self || self->closed) return;
        // An upload still arriving is stored first: it has a stall clock of its own.
        if (self->busy) {
            self->close_after_reply();
            return;
        }
        self->close();
    });
}

std::optional<Session::Offer> Session::offer_for(bool newcomer_known) const {
    if (known_peer || closing || closed || leaving_for_newcomer) return std::nullopt;
    const Options& o = handler->options();
    const auto now = std::chrono::steady_clock::now();
    if (!newcomer_known) {
        if (now - arrived < o.fresh_session_grace) return std::nullopt;
        if (last_stored && now - *last_stored < o.scan_job_gap) return std::nullopt;
    }
    Offer offer;
    offer.last_active = last_activity;
    if (!busy) return offer;
    if (!transfer) return std::nullopt;  // waiting for its data connection, a few seconds at most
    offer.transferring = true;
    auto recent = transfer->recent_bytes();
    if (!recent && !newcomer_known) return std::nullopt;
    offer.recent_bytes = recent.value_or(transfer->bytes());
    if (!newcomer_known && offer.recent_bytes >= o.slow_transfer_bytes) return std::nullopt;
    return offer;
}

void Session::leave_for_newcomer() {
    leaving_for_newcomer = true;
    if (transfer) {
        // Its end replies 426 and keeps what came; transfer_finished then says goodbye.
        auto running = transfer;
        running->time_out("too slow while another device waited for a connection");
        return;
    }
    if (!busy) say_leaving_for_newcomer();
}

void Session::say_leaving_for_newcomer() {
    reply(421, "Too many connections; this one is closed to make room for another.");
    close_after_reply();
}

void Session::on_line(std::string line) {
    if (busy || !waiting_lines.empty()) {
        if (busy && runs_during_transfer(line)) {
            execute(line);
            return;
        }
        if (waiting_lines.size() >= MAX_WAITING_LINES) {
            reply(421, "Too many commands during a transfer.");
            close_after_reply();
            return;
        }
        waiting_lines.push_back(std::move(line));
        return;
    }
    execute(line);
}

void Session::drain_queue() {
    while (!busy && !closing && !closed && !waiting_lines.empty()) {
        std::string line = std::move(waiting_lines.front());
        waiting_lines.pop_front();
        execute(line);
    }
    if (!busy) arm_idle_timer();
}

void Session::execute(const std::string& line) {
    LineError why{};
    auto parsed = parse_command_line(line, &why);
    if (!parsed) {
        if (why == LineError::EMPTY) reply(500, "Empty command.");
        else if (why == LineError::BAD_ARGUMENT) reply(501, "Syntax error in parameters or arguments.");
        else reply(500, "Syntax error, command unrecognized.");
        return;
    }
    std::string name = parsed->verb;
    std::string argument = parsed->argument;
    if (name == "SITE") {
        // SITE commands are looked up by their own word: "SITE CHMOD".
        std::size_t space = argument.find(' ');
        std::string sub = argument.substr(0, space);
        for (char& c : sub) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        name = "SITE " + sub;
        argument = space == std::string::npos ? std::string() : argument.substr(space + 1);
    }
    const Command* command = find_command(name);
    if (!command) {
        reply(502, "Command not implemented.");
        return;
    }
    if (command->needs_login && !user) {
        reply(530, "Please login with USER and PASS.");
        return;
    }
    if (command->right && !rights().has(*command->right)) {
        reply(550, "Permission denied.");
        return;
    }
    if (command->needs_argument && argument.empty()) {
        reply(501, "Syntax error in parameters or arguments.");
        return;
    }
    if (parsed->undecodable) {
        // A name of unknown characters is never stored under what could be read of it.
        if (name == "STOR" || name == "STOU") {
            report_refused(argument, UploadRefusal::UNDECODABLE_NAME);
            reply(553, "File name not allowed.");
        } else {
            reply(501, "Syntax error in parameters or arguments.");
        }
        return;
    }
    if (name != "RNTO") rename_from.reset();
    if (command->does_something) {
        last_activity = std::chrono::steady_clock::now();
        if (!busy) arm_idle_timer();
    }
    (this->*command->run)(argument);
}

Rights Session::rights() const { return user ? user->rights : Rights(); }

void Session::reply(int code, std::string_view text) { queue(std::to_string(code) + " " + std::string(text) + "\r\n"); }

void Session::queue(std::string text) {
    unsent += text.size();
    outbox.push_back({std::move(text), {}});
    write_next();
}

void Session::reply_streamed(int code, const std::string& first_line, Source lines, const std::string& last_line) {
    outbox.push_back({std::to_string(code) + "-" + first_line + "\r\n", {}});
    unsent += outbox.back().text.size();
    ++streams;
    outbox.push_back({{}, std::move(lines)});
    queue(std::to_string(code) + " " + last_line + "\r\n");
}

void Session::reply_lines(int code, const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) text += std::to_string(code) + "-" + lines[i] + "\r\n";
        else if (i + 1 == lines.size()) text += std::to_string(code) + " " + lines[i] + "\r\n";
        else text += " " + lines[i] + "\r\n";  // leading blank: never read as a code
    }
    if (lines.size() == 1) text = std::to_string(code) + " " + lines[0] + "\r\n";
    queue(std::move(text));
}

void Session::write_next() {
    if (writing || closed) return;
    if (outbox.empty()) {
        if (closing && !busy) close();
        return;
    }
    if (outbox.front().stream) {
        write_stream_piece();
        return;
    }
    writing = true;
    asio::async_write(control, asio::buffer(outbox.front().text), [self = shared_from_this()](std::error_code ec, std::size_t) {
        self->writing = false;
        if (self->closed) return;
        if (ec) {
            self->close();
            return;
        }
        self->unsent -= self->outbox.front().text.size();
        self->outbox.pop_front();
        if (self->read_paused) self->read_when_room();
        self->write_next();
    });
}

// The next piece of the stream at the front of the outbox, each line led by a blank so
// that none reads as a reply code; the stream leaves the outbox at its end.
void Session::write_stream_piece() {
    std::array<char, STREAM_PIECE> made;
    std::size_t n = 0;
    try {
        n = outbox.front().stream(made.data(), made.size());
    } catch (const std::system_error&) {
        n = 0;  // a folder that cannot be read further ends its lines here
    }
    if (n == SOURCE_NOT_YET) {
        writing = true;
        asio::post(control.get_executor(), [self = shared_from_this()] {
            self->writing = false;
            self->write_next();
        });
        return;
    }
    if (n == 0) {
        outbox.pop_front();
        --streams;
        at_line_start = true;
        write_next();
        return;
    }
    piece.clear();
    for (std::size_t i = 0; i < n; ++i) {
        if (at_line_start) piece += ' ';
        piece += made[i];
        at_line_start = made[i] == '\n';
    }
    writing = true;
    asio::async_write(control, asio::buffer(piece), [self = shared_from_this()](std::error_code ec, std::size_t) {
        self->writing = false;
        if (self->closed) return;
        if (ec) {
            self->close();
            return;
        }
        self->write_next();
    });
}

std::optional<ResolvedPath> Session::resolve(std::string_view arg) {
    PathError why{};
    auto resolved = resolve_in_home(home, cwd, arg, &why);
    if (!resolved) {
        if (why == PathError::BAD_NAME) reply(553, "File name not allowed.");
        else reply(550, "Permission denied.");
    }
    return resolved;
}

void Session::begin_transfer(std::string_view opening, std::function<void(tcp::socket)> connected,
                             std::function<void()> not_connected) {
    if (!data) {
        reply(425, "Use PORT, PASV, EPRT or EPSV first.");
        return;
    }
    busy = true;
    aborting = false;
    connecting = std::move(data);
    data.reset();
    reply(150, opening);
    connecting->connect(handler->options().data_connect_timeout,
                        [weak = weak_from_this(), connected = std::move(connected),
                         not_connected = std::move(not_connected)](std::error_code ec, tcp::socket s) {
                            auto self = weak.lock();
                            if (!self || self->closed) return;
                            self->connecting.reset();
                            if (ec) {
                                if (self->aborting) {
                                    self->reply(426, "Connection closed; transfer aborted.");
                                } else {
                                    self->reply(425, "Can't open data connection.");
                                    if (not_connected) not_connected();
                                }
                                self->transfer_finished();
                                return;
                            }
                            connected(std::move(s));
                        });
}

TransferDone Session::transfer_done() {
    // The transfer holds its session until it ends, so the session's slot stays taken
    // while its data still moves.
    return [self = shared_from_this()](TransferEnd end, std::uint64_t, const std::string& detail) {
        self->end_transfer(end, detail);
    };
}

TransferPace Session::transfer_pace() const {
    const Options& o = handler->options();
    return {o.data_stall_timeout, o.min_transfer_bytes, o.min_transfer_window, o.slow_transfer_window, {}};
}

void Session::run_transfer(std::shared_ptr<Transfer> t) {
    transfer = std::move(t);
    auto running = transfer;  // start() may end it at once
    running->start();
}

void Session::end_transfer(TransferEnd end, const std::string&) {
    transfer.reset();
    if (closed) return;
    if (end == TransferEnd::COMPLETE) last_activity = std::chrono::steady_clock::now();
    // Replies stay ASCII: a device that reads them in its own code page (949) fails on a
    // UTF-8 file name, so the 226 does not name where the upload went.
    switch (end) {
        case TransferEnd::COMPLETE: reply(226, "Transfer complete."); break;
        case TransferEnd::BROKEN: reply(426, "Connection closed; transfer aborted."); break;
        case TransferEnd::TIMED_OUT: reply(426, "Data connection timed out; transfer aborted."); break;
        case TransferEnd::ABORTED: reply(426, "Transfer aborted."); break;
        case TransferEnd::LOCAL_ERROR: reply(451, "Local error in processing; transfer aborted."); break;
        case TransferEnd::NO_ROOM: reply(452, "Insufficient storage space; transfer aborted."); break;
    }
    // After ABOR the abort's own reply follows and ABOR carries on.
    if (end != TransferEnd::ABORTED) transfer_finished();
}

void Session::transfer_finished() {
    busy = false;
    if (leaving_for_newcomer && !closing) say_leaving_for_newcomer();
    if (on_free) on_free();  // may end this session for a newcomer
    if (closing) {
        write_next();  // closes once the last reply is out
        return;
    }
    asio::post(control.get_executor(), [self = shared_from_this()] { self->drain_queue(); });
}

}  // namespace ftp
