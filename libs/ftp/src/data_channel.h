#pragma once
// The data connection of one transfer: a passive listener (PASV/EPSV) or an active
// target (PORT/EPRT). Either way only the control connection's own peer is served.

#include <asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

namespace ftp {

// An IPv4-mapped IPv6 address as the plain IPv4 one, so that peers compare equal.
asio::ip::address plain_address(const asio::ip::address& address);

class DataChannel : public std::enable_shared_from_this<DataChannel> {
public:
    using Ready = std::function<void(std::error_code, asio::ip::tcp::socket)>;

    // Listens on an ephemeral port of `local` and starts taking connections at once;
    // one from any other address than `peer` is closed and the wait goes on. Unless a
    // transfer asks for it (connect) within `wait`, the port is closed then, and with it
    // a connection it took. Throws std::system_error when no port can be had.
    static std::shared_ptr<DataChannel> passive(asio::io_context& io, const asio::ip::address& local,
                                                const asio::ip::address& peer, std::chrono::milliseconds wait);
    // Connects, when asked to, from `local` to `target`.
    static std::shared_ptr<DataChannel> active(asio::io_context& io, const asio::ip::address& local,
                                               const asio::ip::tcp::endpoint& target);

    std::uint16_t port() const;

    // Hands over the connected socket once, or an error (timed_out when the deadline
    // passes first, operation_aborted when closed). Call once.
    void connect(std::chrono::milliseconds deadline, Ready ready);

    // Stops listening or connecting; a waiting connect() gets operation_aborted.
    void close();

    explicit DataChannel(asio::io_context& io);

private:
    void accept_next();
    void deliver(std::error_code error);

    asio::io_context& io;
    asio::ip::tcp::acceptor acceptor;
    asio::ip::tcp::socket socket;
    asio::steady_timer deadline_timer;
    asio::ip::address allowed_peer;
    asio::ip::address local_address;
    std::optional<asio::ip::tcp::endpoint> target;
    std::error_code failure;  // accepting failed before anyone waited
    bool connected = false;
    bool closed = false;
    Ready waiter;
};

}  // namespace ftp
