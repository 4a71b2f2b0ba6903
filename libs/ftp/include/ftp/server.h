#pragma once
// An FTP server: one listening socket and one event loop that serves every connection
// on the thread that calls serve().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ftp/control_handler.h"

namespace ftp {

// Why a server could not listen, for callers that tell their users what to do about it.
enum class ListenFailure {
    not_an_address,  // the listening address is not an IP address
    port_in_use,     // another socket holds the port
    access_denied,   // the system refuses the port (privileged, reserved, or held exclusively)
    other,
};

class ListenError : public std::runtime_error {
public:
    ListenError(const std::string& what, ListenFailure failure) : std::runtime_error(what), failure_(failure) {}
    ListenFailure failure() const { return failure_; }

private:
    ListenFailure failure_;
};

class Server {
public:
    // Binds and listens at once. The connection limits are the handler's options: a
    // connection beyond one gets "421" and is closed; the others go on. Throws ListenError naming the address, the port and the
    // reason when the address is not valid or the port cannot be had.
    Server(std::string_view address, std::uint16_t port, std::shared_ptr<const ControlHandler> handler);
    ~Server();  // closes whatever is still open

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The port actually bound (useful after binding port 0).
    std::uint16_t port() const;

    // Serves on the calling thread until close_all(), waiting for network events at
    // most `poll` at a time. Throws when the event loop fails.
    void serve(std::chrono::milliseconds poll);

    // Any thread. Stops listening and closes every control and data connection; a
    // running serve() returns within its poll time. When it returns, the listening
    // socket is closed, so the port can be bound again at once.
    void close_all();

    struct State;

private:
    std::shared_ptr<State> state;
};

}  // namespace ftp
