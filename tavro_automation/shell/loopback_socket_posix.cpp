#include "loopback_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include "platform/unique_fd_posix.h"

namespace {

using Clock = std::chrono::steady_clock;

SocketError socket_error(const std::string& step, std::uint16_t port, int error) {
    return SocketError(step + " (127.0.0.1:" + std::to_string(port) + "): " + std::strerror(error));
}

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int milliseconds_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for `events` on fd until the deadline; false when it passed. EINTR restarts
// the wait with the time that is left.
bool wait_for(int fd, short events, Clock::time_point deadline, short* revents = nullptr) {
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, milliseconds_left(deadline));
        if (ready > 0) {
            if (revents) *revents = entry.revents;
            return true;
        }
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

using Descriptor = platform::UniqueFd;

}  // namespace

LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept : native(other.native) {
    other.native = -1;
}

LoopbackConnection::~LoopbackConnection() {
    if (native >= 0) ::close(static_cast<int>(native));
}

std::string LoopbackConnection::receive_once(std::size_t max_bytes, std::chrono::milliseconds limit) {
    int fd = static_cast<int>(native);
    if (!wait_for(fd, POLLIN, Clock::now() + limit))
        throw SocketError("receive on the accepted connection: nothing arrived within " +
                          std::to_string(limit.count()) + " ms");
    std::string bytes(max_bytes, '\0');
    ssize_t got;
    do {
        got = ::recv(fd, bytes.data(), bytes.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw SocketError(std::string("receive on the accepted connection: ") + std::strerror(errno));
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

struct LoopbackListener::Native {
    int fd = -1;
    int wake_read = -1;   // becomes readable when close() is called
    int wake_write = -1;
    std::atomic<bool> closed{false};
};

LoopbackListener::LoopbackListener(std::uint16_t port, int backlog) : native(std::make_unique<Native>()) {
    auto fail = [&](const std::string& step) {
        int error = errno;
        close();
        return socket_error(step, port, error);
    };
    native->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (native->fd < 0) throw fail("create the listening socket");
    int on = 1;
    if (::setsockopt(native->fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) throw fail("set SO_REUSEADDR");
    sockaddr_in address = loopback_address(port);
    if (::bind(native->fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw fail("bind");
    if (::listen(native->fd, backlog) != 0) throw fail("listen");
    socklen_t length = sizeof address;
    if (::getsockname(native->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) throw fail("read the bound port");
    bound_port = ntohs(address.sin_port);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw fail("create the wake-up pipe");
    native->wake_read = wake[0];
    native->wake_write = wake[1];
}

LoopbackListener::~LoopbackListener() { close(); }

std::optional<LoopbackConnection> LoopbackListener::accept_for(std::chrono::milliseconds limit) {
    std::lock_guard lock(use);
    if (native->closed) throw SocketError("accept on 127.0.0.1:" + std::to_string(bound_port) + ": the listener is closed");
    auto deadline = Clock::now() + limit;
    for (;;) {
        pollfd entries[2] = {{native->fd, POLLIN, 0}, {native->wake_read, POLLIN, 0}};
        int ready = ::poll(entries, 2, milliseconds_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw socket_error("wait for a connection", bound_port, errno);
        if (native->closed || entries[1].revents)
            throw SocketError("accept on 127.0.0.1:" + std::to_string(bound_port) + ": the listener is closed");
        if (ready == 0) return std::nullopt;
        if (entries[0].revents & (POLLERR | POLLNVAL))
            throw SocketError("accept on 127.0.0.1:" + std::to_string(bound_port) + ": the listening socket failed");
        int connection = ::accept4(native->fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) return LoopbackConnection(connection);
        // A client that gave up between the wake-up and the accept is no failure of
        // the listener.
        if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED || errno == EPROTO) continue;
        throw socket_error("accept", bound_port, errno);
    }
}

void LoopbackListener::close() {
    if (native->closed.exchange(true)) return;
    if (native->wake_write >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t written = ::write(native->wake_write, &byte, 1);
    }
    std::lock_guard lock(use);
    for (int* fd : {&native->fd, &native->wake_read, &native->wake_write}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool LoopbackListener::is_closed() const { return native->closed; }

void send_to_loopback(std::uint16_t port, std::string_view bytes, std::chrono::milliseconds limit) {
    Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0) throw socket_error("create a socket", port, errno);
    sockaddr_in address = loopback_address(port);
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) throw socket_error("connect", port, errno);
        if (!wait_for(socket.get(), POLLOUT, Clock::now() + limit))
            throw SocketError("connect (127.0.0.1:" + std::to_string(port) + "): no answer within " +
                              std::to_string(limit.count()) + " ms");
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) throw socket_error("connect", port, error);
    }
    auto deadline = Clock::now() + limit;
    while (!bytes.empty()) {
        ssize_t sent = ::send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) throw socket_error("send", port, errno);
        if (!wait_for(socket.get(), POLLOUT, deadline))
            throw SocketError("send (127.0.0.1:" + std::to_string(port) + "): not sent within " +
                              std::to_string(limit.count()) + " ms");
    }
}
