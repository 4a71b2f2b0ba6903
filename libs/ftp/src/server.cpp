#include "ftp/server.h"

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>

#include "broken_pipe.h"
#include "error_text.h"
#include "listener.h"
#include "session.h"

namespace ftp {

using asio::ip::tcp;

namespace {
// How long close_all() waits for the loop to close the sockets.
constexpr auto CLOSE_DEADLINE = std::chrono::seconds(5);
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(100);
}  // namespace

struct Server::State : std::enable_shared_from_this<Server::State> {
    // Declared first so that it is destroyed last: sockets and timers below use it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::steady_timer retry_timer{io};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running{io.get_executor()};
    std::shared_ptr<const ControlHandler> handler;
    std::uint16_t bound_port = 0;

    std::mutex mutex;  // guards serving, limits and the closing promise
    bool serving = false;
    std::atomic<bool> closed{false};
    // Set once the sockets are closed: on the loop while it serves, else under the mutex.
    std::atomic<bool> sockets_closed{false};
    ConnectionLimits limits;
    std::shared_ptr<std::promise<void>> close_done;

    // Loop thread only.
    std::uint64_t next_id = 0;
    std::size_t total = 0;
    std::map<std::string, std::size_t> per_address;
    std::map<std::uint64_t, std::weak_ptr<Session>> sessions;

    void accept_next();
    void take(tcp::socket socket);
    void refuse(tcp::socket socket, std::string reply);
    void close_sockets();
};

void Server::State::accept_next() {
    acceptor.async_accept([self = shared_from_this()](std::error_code ec, tcp::socket socket) {
        if (self->closed || !self->acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: try again shortly rather than spin.
            self->retry_timer.expires_after(ACCEPT_RETRY);
            self->retry_timer.async_wait([self](std::error_code e) {
                if (!e && !self->closed) self->accept_next();
            });
            return;
        }
        self->take(std::move(socket));
        self->accept_next();
    });
}

void Server::State::take(tcp::socket socket) {
    std::error_code ec;
    auto peer = socket.remote_endpoint(ec);
    if (ec) return;  // gone already
    std::string address = plain_address(peer.address()).to_string();
    ConnectionLimits now;
    {
        std::lock_guard lock(mutex);
        now = limits;
    }
    if (now.total != 0 && total >= now.total) {
        refuse(std::move(socket), "421 Too many connections; try again later.\r\n");
        return;
    }
    if (now.per_address != 0 && per_address[address] >= now.per_address) {
        refuse(std::move(socket), "421 Too many connections from your address; try again later.\r\n");
        return;
    }
    // Replies are small and each waits for the client: Nagle's algorithm would hold a
    // reply until the client's delayed acknowledgement of the one before (about 40 ms).
    socket.set_option(tcp::no_delay(true), ec);
    ++total;
    ++per_address[address];
    std::uint64_t id = next_id++;
    std::weak_ptr<State> weak = weak_from_this();
    auto session = std::make_shared<Session>(io, std::move(socket), handler, [weak, address, id] {
        auto self = weak.lock();
        if (!self) return;
        --self->total;
        if (--self->per_address[address] == 0) self->per_address.erase(address);
        self->sessions.erase(id);
    });
    sessions.emplace(id, session);
    session->start();
}

void Server::State::refuse(tcp::socket socket, std::string reply) {
    auto held = std::make_shared<tcp::socket>(std::move(socket));
    auto text = std::make_shared<std::string>(std::move(reply));
    asio::async_write(*held, asio::buffer(*text), [held, text](std::error_code, std::size_t) {
        std::error_code ignored;
        held->shutdown(tcp::socket::shutdown_both, ignored);
        held->close(ignored);
    });
}

void Server::State::close_sockets() {
    if (sockets_closed.exchange(true)) return;
    closed = true;
    std::error_code ignored;
    acceptor.close(ignored);
    retry_timer.cancel();
    auto open = std::move(sessions);
    sessions.clear();
    for (auto& [id, weak] : open) {
        if (auto session = weak.lock()) session->close();
    }
    keep_running.reset();
}

// Tells a waiting close_all() that the sockets are closed. Call under the mutex.
static void report_closed(Server::State& s) {
    if (s.close_done) s.close_done->set_value();
    s.close_done.reset();
}

Server::Server(std::string_view address, std::uint16_t port, std::shared_ptr<const ControlHandler> handler)
    : state(std::make_shared<State>()) {
    if (!handler) throw std::invalid_argument("an FTP server needs a control handler");
    state->handler = std::move(handler);
    keep_broken_pipes_from_ending_the_process();
    std::string where = std::string(address) + ":" + std::to_string(port);
    std::error_code ec;
    auto ip = asio::ip::make_address(std::string(address), ec);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": not an IP address");
    tcp::endpoint endpoint(ip, port);
    try {
        state->acceptor.open(endpoint.protocol());
        prepare_listener(state->acceptor);
        state->acceptor.bind(endpoint);
        state->acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::system_error& e) {
        throw std::runtime_error("cannot listen on " + where + ": " + error_text(e.code()));
    }
    state->bound_port = state->acceptor.local_endpoint().port();
    state->accept_next();
}

Server::~Server() { close_all(); }

void Server::set_limits(ConnectionLimits limits) {
    std::lock_guard lock(state->mutex);
    state->limits = limits;
}

std::uint16_t Server::port() const { return state->bound_port; }

void Server::serve(std::chrono::milliseconds poll) {
    auto s = state;  // the loop keeps its state even if the Server goes meanwhile
    {
        std::lock_guard lock(s->mutex);
        if (s->closed || s->serving) return;
        s->serving = true;
    }
    auto leave = [&s] {
        std::lock_guard lock(s->mutex);
        s->serving = false;
        if (s->closed) {
            s->close_sockets();
            report_closed(*s);
        }
    };
    try {
        while (!s->closed) {
            s->io.run_for(poll);
            if (s->io.stopped()) s->io.restart();
        }
        s->io.poll();  // runs a close posted just now and lets the closed connections finish
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

void Server::close_all() {
    auto s = state;
    std::unique_lock lock(s->mutex);
    if (s->sockets_closed) return;
    if (!s->serving) {
        // No loop runs: nothing else touches the sockets, so close them here.
        s->close_sockets();
        return;
    }
    if (!s->close_done) s->close_done = std::make_shared<std::promise<void>>();
    auto finished = s->close_done->get_future();
    s->closed = true;
    asio::post(s->io, [s] {
        s->close_sockets();
        std::lock_guard done(s->mutex);
        report_closed(*s);
    });
    lock.unlock();
    finished.wait_for(CLOSE_DEADLINE);
}

}  // namespace ftp
