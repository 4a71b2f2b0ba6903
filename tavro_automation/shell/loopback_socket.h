#pragma once
// TCP on 127.0.0.1 only: the listener and the client of the activation channel.
// Every failure is a SocketError whose text names the step, the port and the
// system's reason. Sockets are never inherited by child processes (the browser that
// a run starts must not keep the port open after Tavro ends).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class SocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One accepted connection; closed by the destructor.
class LoopbackConnection {
public:
    LoopbackConnection(LoopbackConnection&& other) noexcept;
    LoopbackConnection& operator=(LoopbackConnection&&) = delete;
    ~LoopbackConnection();

    // A single receive of at most max_bytes, waiting at most `limit` for data.
    // Empty when the peer closed without sending. Throws SocketError on a reset or
    // when the limit passes.
    std::string receive_once(std::size_t max_bytes, std::chrono::milliseconds limit);

private:
    friend class LoopbackListener;
    explicit LoopbackConnection(std::intptr_t native) : native(native) {}
    std::intptr_t native;
};

// A listening socket on 127.0.0.1. close() may come from any thread while another
// thread waits in accept_for(); that wait then ends at once with a SocketError.
class LoopbackListener {
public:
    // Socket, address reuse (SO_REUSEADDR; on Windows SO_EXCLUSIVEADDRUSE, so that no
    // other process can take the port over), bind to 127.0.0.1:port (0: any free port),
    // listen with the backlog. Throws SocketError.
    LoopbackListener(std::uint16_t port, int backlog);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    // Waits at most `limit` for one connection; empty when none came in time.
    // Throws SocketError when the listening socket fails or has been closed.
    std::optional<LoopbackConnection> accept_for(std::chrono::milliseconds limit);

    // Closes the socket, so the port is free when this returns. Harmless when repeated.
    void close();
    bool is_closed() const;

    std::uint16_t port() const { return bound_port; }

private:
    struct Native;
    std::unique_ptr<Native> native;
    std::uint16_t bound_port = 0;
    // Held by accept_for while it waits and by close() while it closes, so the
    // socket is never closed under a waiting thread.
    mutable std::mutex use;
};

// Connects to 127.0.0.1:port and sends all of `bytes`, within `limit` for the connect
// and again for the send, then closes. Throws SocketError.
void send_to_loopback(std::uint16_t port, std::string_view bytes, std::chrono::milliseconds limit);
