#include "ftp/server.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <list>
#include <map>
#include <set>
#include <mutex>
#include <stdexcept>

#include "broken_pipe.h"
#include "listener.h"
#include "platform/system_error.h"
#include "session.h"
#include "uninherited_socket.h"

namespace ftp {

using asio::ip::tcp;

namespace {
// How long close_all() waits for the loop to close the sockets.
constexpr auto CLOSE_DEADLINE = std::chrono::seconds(5);
constexpr auto ACCEPT_RETRY = std::chrono::milliseconds(100);
// How often waiting newcomers look again for a session to give way: protections pass
// and transfers slow down without any event of their own.
constexpr auto ROOM_RECHECK = std::chrono::milliseconds(500);

// A connection waiting for a slot to be made free.
struct Newcomer {
    Newcomer(tcp::socket s, asio::ip::address i, std::string a, bool k)
        : socket(std::move(s)), ip(i), address(std::move(a)), known(k), timer(socket.get_executor()) {}
    tcp::socket socket;
    asio::ip::address ip;
    std::string address;
    bool known;            // from a peer the owner knows
    bool claimed = false;  // a session was closed for it
    asio::steady_timer timer;
};
}  // namespace

struct Server::State : std::enable_shared_from_this<Server::State> {
    // Declared first so that it is destroyed last: sockets and timers below use it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::steady_timer retry_timer{io};
    asio::steady_timer room_timer{io};
    bool room_timer_armed = false;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running{io.get_executor()};
    std::shared_ptr<const ControlHandler> handler;
    std::shared_ptr<ServerRecords> records;
    std::uint16_t bound_port = 0;

    std::mutex mutex;  // guards serving and the closing promise
    bool serving = false;
    std::atomic<bool> closed{false};
    // Set once the sockets are closed: on the loop while it serves, else under the mutex.
    std::atomic<bool> sockets_closed{false};
    std::shared_ptr<std::promise<void>> close_done;

    // Loop thread only.
    std::uint64_t next_id = 0;
    std::size_t total = 0;
    std::map<std::string, std::size_t> per_address;
    std::map<std::uint64_t, std::weak_ptr<Session>> sessions;
    // In the order they came; one per unknown address.
    std::list<std::shared_ptr<Newcomer>> newcomers;
    std::set<std::uint64_t> leaving;  // sessions ended to make room, not gone yet
    // When each unknown address last had a session closed for its newcomer.
    std::map<std::string, std::chrono::steady_clock::time_point> made_room;

    void accept_next();
    void take(tcp::socket socket);
    void admit(tcp::socket socket, const asio::ip::address& ip, const std::string& address, bool known);
    void wait_for_room(tcp::socket socket, const asio::ip::address& ip, const std::string& address, bool known);
    // Admits waiting newcomers while there is room, and ends sessions for the rest.
    void make_room();
    // Ends the session that gives way best for this newcomer; false when none may.
    bool close_one_for(Newcomer& newcomer);
    bool may_make_room(const Newcomer& newcomer, std::chrono::steady_clock::time_point now);
    void refuse(tcp::socket socket, std::string reply);
    void close_sockets();
};

void Server::State::accept_next() {
    async_accept_uninherited(acceptor, [self = shared_from_this()](std::error_code ec, tcp::socket socket) {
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
    const auto ip = plain_address(peer.address());
    std::string address = ip.to_string();
    const Options& limits = handler->options();
    const bool known = limits.is_known_peer && limits.is_known_peer(ip);
    const auto held = per_address.find(address);
    const std::size_t held_here = held == per_address.end() ? 0 : held->second;
    if (limits.max_connections_per_address != 0 && held_here >= limits.max_connections_per_address) {
        refuse(std::move(socket), "421 Too many connections from your address; try again later.\r\n");
        return;
    }
    if (limits.max_connections != 0 && total >= limits.max_connections) {
        // Everyone holding every slot must not keep out a device that holds none (a
        // printer among peers that hold on): it waits until a session gives way. A known
        // peer always waits.
        std::size_t waiting_here = 0, waiting_known = 0;
        for (const auto& n : newcomers) {
            if (n->address == address) ++waiting_here;
            if (n->known) ++waiting_known;
        }
        const bool may_wait = known ? waiting_known < limits.max_connections
                                    : held_here == 0 && waiting_here == 0 && newcomers.size() < limits.max_connections;
        if (may_wait) {
            wait_for_room(std::move(socket), ip, address, known);
            return;
        }
        refuse(std::move(socket), "421 Too many connections; try again later.\r\n");
        return;
    }
    admit(std::move(socket), ip, address, known);
}

void Server::State::admit(tcp::socket socket, const asio::ip::address& ip, const std::string& address, bool known) {
    // Replies are small and each waits for the client: Nagle's algorithm would hold a
    // reply until the client's delayed acknowledgement of the one before (about 40 ms).
    std::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    ++total;
    ++per_address[address];
    std::uint64_t id = next_id++;
    std::weak_ptr<State> weak = weak_from_this();
    auto on_end = [weak, address, id] {
        auto self = weak.lock();
        if (!self) return;
        --self->total;
        if (--self->per_address[address] == 0) self->per_address.erase(address);
        self->sessions.erase(id);
        self->leaving.erase(id);
        // Not from inside the session's destructor.
        if (!self->newcomers.empty()) asio::post(self->io, [self] { self->make_room(); });
    };
    auto on_free = [weak] {
        auto self = weak.lock();
        if (self && !self->newcomers.empty()) self->make_room();
    };
    auto session = std::make_shared<Session>(io, std::move(socket), handler, std::move(on_end), std::move(on_free), known, records, ip);
    sessions.emplace(id, session);
    session->start();
}

void Server::State::wait_for_room(tcp::socket socket, const asio::ip::address& ip, const std::string& address,
                                  bool known) {
    auto newcomer = std::make_shared<Newcomer>(std::move(socket), ip, address, known);
    newcomers.push_back(newcomer);
    newcomer->timer.expires_after(handler->options().newcomer_wait);
    newcomer->timer.async_wait([weak = weak_from_this(), newcomer](std::error_code ec) {
        auto self = weak.lock();
        if (ec || !self || self->closed) return;
        auto at = std::find(self->newcomers.begin(), self->newcomers.end(), newcomer);
        if (at == self->newcomers.end()) return;
        self->newcomers.erase(at);
        self->refuse(std::move(newcomer->socket), "421 Too many connections; try again later.\r\n");
    });
    make_room();
}

void Server::State::make_room() {
    if (closed) return;
    const std::size_t limit = handler->options().max_connections;
    // A freed slot goes to a newcomer that a session was closed for, then to a known one,
    // then to the one that came first.
    auto next = [this] {
        auto claimed = std::find_if(newcomers.begin(), newcomers.end(), [](const auto& n) { return n->claimed; });
        if (claimed != newcomers.end()) return claimed;
        auto known = std::find_if(newcomers.begin(), newcomers.end(), [](const auto& n) { return n->known; });
        return known != newcomers.end() ? known : newcomers.begin();
    };
    while (!newcomers.empty() && (limit == 0 || total < limit)) {
        auto at = next();
        auto newcomer = std::move(*at);
        newcomers.erase(at);
        newcomer->timer.cancel();
        admit(std::move(newcomer->socket), newcomer->ip, newcomer->address, newcomer->known);
    }
    // One session gives way for each newcomer that may have one closed: known ones first.
    const auto now = std::chrono::steady_clock::now();
    for (bool known_pass : {true, false}) {
        for (auto& newcomer : newcomers) {
            if (newcomer->known != known_pass || newcomer->claimed || !may_make_room(*newcomer, now)) continue;
            if (!close_one_for(*newcomer)) break;
            newcomer->claimed = true;
            if (!newcomer->known) made_room[newcomer->address] = now;
        }
    }
    const bool unclaimed = std::any_of(newcomers.begin(), newcomers.end(), [](const auto& n) { return !n->claimed; });
    if (unclaimed && !room_timer_armed) {
        room_timer_armed = true;
        room_timer.expires_after(ROOM_RECHECK);
        room_timer.async_wait([weak = weak_from_this()](std::error_code ec) {
            auto self = weak.lock();
            if (!self) return;
            self->room_timer_armed = false;
            if (!ec && !self->closed) self->make_room();
        });
    }
}

bool Server::State::may_make_room(const Newcomer& newcomer, std::chrono::steady_clock::time_point now) {
    if (newcomer.known) return true;
    const auto cooldown = handler->options().room_maker_cooldown;
    // Forgotten once they no longer matter, so that the map stays small.
    std::erase_if(made_room, [&](const auto& entry) { return now - entry.second >= cooldown; });
    return made_room.count(newcomer.address) == 0;
}

bool Server::State::close_one_for(Newcomer& newcomer) {
    std::shared_ptr<Session> chosen;
    Session::Offer best;
    std::uint64_t chosen_id = 0;
    for (auto& [id, weak] : sessions) {
        auto session = weak.lock();
        if (!session || leaving.count(id)) continue;
        auto offer = session->offer_for(newcomer.known);
        if (!offer || (chosen && !offer->better_than(best))) continue;
        chosen = session;
        best = *offer;
        chosen_id = id;
    }
    if (!chosen) return false;
    leaving.insert(chosen_id);
    // Not from inside this loop: its end calls make_room again.
    asio::post(io, [chosen] { chosen->leave_for_newcomer(); });
    return true;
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
    room_timer.cancel();
    for (auto& newcomer : newcomers) {
        newcomer->timer.cancel();
        newcomer->socket.close(ignored);
    }
    newcomers.clear();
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
    state->records = std::make_shared<ServerRecords>(state->handler->options());
    keep_broken_pipes_from_ending_the_process();
    std::string where = std::string(address) + ":" + std::to_string(port);
    std::error_code ec;
    auto ip = asio::ip::make_address(std::string(address), ec);
    if (ec) throw ListenError("cannot listen on " + where + ": not an IP address", ListenFailure::not_an_address);
    tcp::endpoint endpoint(ip, port);
    try {
        open_uninherited(state->acceptor, endpoint.protocol());
        prepare_listener(state->acceptor);
        state->acceptor.bind(endpoint);
        state->acceptor.listen(asio::socket_base::max_listen_connections);
    } catch (const std::system_error& e) {
        const ListenFailure failure = e.code() == asio::error::address_in_use ? ListenFailure::port_in_use
                                      : e.code() == asio::error::access_denied ? ListenFailure::access_denied
                                                                               : ListenFailure::other;
        throw ListenError("cannot listen on " + where + ": " + platform::system_error_text(e.code()), failure);
    }
    state->bound_port = state->acceptor.local_endpoint().port();
    state->accept_next();
}

Server::~Server() { close_all(); }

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
