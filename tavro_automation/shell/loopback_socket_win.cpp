#include "loopback_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <atomic>

#include "platform/system_error.h"
#include "platform/text.h"
#include "platform/unique_handle_win.h"

namespace {

using Clock = std::chrono::steady_clock;

void ensure_winsock() {
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        if (int error = WSAStartup(MAKEWORD(2, 2), &data); error != 0)
            throw SocketError("start Winsock: error " + std::to_string(error));
    });
}

std::string system_text(int error) {
    return platform::system_error_text({error, std::system_category()}) + " (" + std::to_string(error) + ")";
}

SocketError socket_error(const std::string& step, std::uint16_t port, int error) {
    return SocketError(step + " (127.0.0.1:" + std::to_string(port) + "): " + system_text(error));
}

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

long milliseconds_left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<long>(left.count()) : 0;
}

// Not inherited by the programs that Tavro starts (the browser), so the port is free
// as soon as Tavro ends.
SOCKET new_socket() {
    SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket != INVALID_SOCKET) SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    return socket;
}

// Waits until the socket is readable (or writable) or the deadline passes; false then.
bool wait_for(SOCKET socket, bool for_writing, Clock::time_point deadline, bool* failed = nullptr) {
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    fd_set errors;
    FD_ZERO(&errors);
    FD_SET(socket, &errors);
    long left = milliseconds_left(deadline);
    timeval timeout{left / 1000, (left % 1000) * 1000};
    int count = for_writing ? select(0, nullptr, &ready, &errors, &timeout)
                            : select(0, &ready, nullptr, &errors, &timeout);
    if (count <= 0) return false;
    if (failed) *failed = FD_ISSET(socket, &errors);
    return true;
}

using OwnedSocket = platform::UniqueSocket;

}  // namespace

LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept : native(other.native) {
    other.native = -1;
}

LoopbackConnection::~LoopbackConnection() {
    if (native != -1) closesocket(static_cast<SOCKET>(native));
}

std::string LoopbackConnection::receive_once(std::size_t max_bytes, std::chrono::milliseconds limit) {
    SOCKET socket = static_cast<SOCKET>(native);
    if (!wait_for(socket, false, Clock::now() + limit))
        throw SocketError("receive on the accepted connection: nothing arrived within " +
                          std::to_string(limit.count()) + " ms");
    std::string bytes(max_bytes, '\0');
    int got = recv(socket, bytes.data(), static_cast<int>(bytes.size()), 0);
    if (got == SOCKET_ERROR)
        throw SocketError("receive on the accepted connection: " + system_text(WSAGetLastError()));
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
}

struct LoopbackListener::Native {
    SOCKET socket = INVALID_SOCKET;
    WSAEVENT accept_event = WSA_INVALID_EVENT;  // FD_ACCEPT of the socket
    HANDLE wake_event = nullptr;                 // set by close()
    std::atomic<bool> closed{false};
};

LoopbackListener::LoopbackListener(std::uint16_t port, int backlog) : native(std::make_unique<Native>()) {
    ensure_winsock();
    auto fail = [&](const std::string& step, int error) {
        close();
        return socket_error(step, port, error);
    };
    native->socket = new_socket();
    if (native->socket == INVALID_SOCKET) throw fail("create the listening socket", WSAGetLastError());
    // SO_REUSEADDR on Windows would let another process bind the same port and take
    // the channel over; exclusive use is what the option means on other systems.
    BOOL on = TRUE;
    if (setsockopt(native->socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on) != 0)
        throw fail("set SO_EXCLUSIVEADDRUSE", WSAGetLastError());
    sockaddr_in address = loopback_address(port);
    if (bind(native->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw fail("bind", WSAGetLastError());
    if (listen(native->socket, backlog) != 0) throw fail("listen", WSAGetLastError());
    int length = sizeof address;
    if (getsockname(native->socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw fail("read the bound port", WSAGetLastError());
    bound_port = ntohs(address.sin_port);
    native->accept_event = WSACreateEvent();
    if (native->accept_event == WSA_INVALID_EVENT) throw fail("create the accept event", WSAGetLastError());
    if (WSAEventSelect(native->socket, native->accept_event, FD_ACCEPT) != 0)
        throw fail("watch for connections", WSAGetLastError());
    native->wake_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!native->wake_event) throw fail("create the wake-up event", static_cast<int>(GetLastError()));
}

LoopbackListener::~LoopbackListener() { close(); }

std::optional<LoopbackConnection> LoopbackListener::accept_for(std::chrono::milliseconds limit) {
    std::lock_guard lock(use);
    auto closed_error = [&] {
        return SocketError("accept on 127.0.0.1:" + std::to_string(bound_port) + ": the listener is closed");
    };
    if (native->closed) throw closed_error();
    auto deadline = Clock::now() + limit;
    for (;;) {
        // Accepting first also picks up a connection that came in before the wait.
        SOCKET connection = accept(native->socket, nullptr, nullptr);
        if (connection != INVALID_SOCKET) {
            LoopbackConnection accepted(static_cast<std::intptr_t>(connection));
            SetHandleInformation(reinterpret_cast<HANDLE>(connection), HANDLE_FLAG_INHERIT, 0);
            // The accepted socket inherits the event selection and non-blocking mode.
            WSAEventSelect(connection, nullptr, 0);
            u_long blocking = 0;
            ioctlsocket(connection, FIONBIO, &blocking);
            // Closed without TIME_WAIT: with exclusive use, a connection lingering in
            // TIME_WAIT would keep the next Tavro from binding the port for minutes.
            linger abortive{1, 0};
            setsockopt(connection, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
            return accepted;
        }
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK && error != WSAECONNRESET) throw socket_error("accept", bound_port, error);
        HANDLE events[2] = {native->accept_event, native->wake_event};
        DWORD woke = WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(milliseconds_left(deadline)));
        if (native->closed || woke == WAIT_OBJECT_0 + 1) throw closed_error();
        if (woke == WAIT_TIMEOUT) return std::nullopt;
        if (woke != WAIT_OBJECT_0)
            throw socket_error("wait for a connection", bound_port, static_cast<int>(GetLastError()));
        WSANETWORKEVENTS happened{};
        if (WSAEnumNetworkEvents(native->socket, native->accept_event, &happened) != 0)
            throw socket_error("wait for a connection", bound_port, WSAGetLastError());
        if ((happened.lNetworkEvents & FD_ACCEPT) && happened.iErrorCode[FD_ACCEPT_BIT] != 0)
            throw socket_error("wait for a connection", bound_port, happened.iErrorCode[FD_ACCEPT_BIT]);
    }
}

void LoopbackListener::close() {
    if (native->closed.exchange(true)) return;
    if (native->wake_event) SetEvent(native->wake_event);
    std::lock_guard lock(use);
    if (native->socket != INVALID_SOCKET) closesocket(native->socket);
    native->socket = INVALID_SOCKET;
    if (native->accept_event != WSA_INVALID_EVENT) WSACloseEvent(native->accept_event);
    native->accept_event = WSA_INVALID_EVENT;
    if (native->wake_event) CloseHandle(native->wake_event);
    native->wake_event = nullptr;
}

bool LoopbackListener::is_closed() const { return native->closed; }

void send_to_loopback(std::uint16_t port, std::string_view bytes, std::chrono::milliseconds limit) {
    ensure_winsock();
    OwnedSocket socket(new_socket());
    if (socket.get() == INVALID_SOCKET) throw socket_error("create a socket", port, WSAGetLastError());
    u_long non_blocking = 1;
    ioctlsocket(socket.get(), FIONBIO, &non_blocking);
    sockaddr_in address = loopback_address(port);
    if (connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) throw socket_error("connect", port, error);
        bool failed = false;
        if (!wait_for(socket.get(), true, Clock::now() + limit, &failed))
            throw SocketError("connect (127.0.0.1:" + std::to_string(port) + "): no answer within " +
                              std::to_string(limit.count()) + " ms");
        if (failed) {
            int so_error = 0;
            int length = sizeof so_error;
            getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &length);
            throw socket_error("connect", port, so_error ? so_error : WSAECONNREFUSED);
        }
    }
    auto deadline = Clock::now() + limit;
    while (!bytes.empty()) {
        int sent = send(socket.get(), bytes.data(), static_cast<int>(bytes.size()), 0);
        if (sent != SOCKET_ERROR) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) throw socket_error("send", port, error);
        if (!wait_for(socket.get(), true, deadline))
            throw SocketError("send (127.0.0.1:" + std::to_string(port) + "): not sent within " +
                              std::to_string(limit.count()) + " ms");
    }
}
