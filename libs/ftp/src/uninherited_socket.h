#pragma once
// The server's sockets are never inherited by a child process: a browser or any other
// program started by the server's owner must not keep the port or a connection open
// after the owner ends. POSIX: SOCK_CLOEXEC when made and accepted (accept4), so no fork
// of another thread finds one without it. Windows: WSA_FLAG_NO_HANDLE_INHERIT when made,
// and an accepted one unmarked at once (asio makes it itself).

#include <asio.hpp>
#include <functional>
#include <system_error>

namespace ftp {

// Opens the acceptor for the protocol. Throws std::system_error.
void open_uninherited(asio::ip::tcp::acceptor& acceptor, const asio::ip::tcp& protocol);

// Opens the socket for the protocol.
std::error_code open_uninherited(asio::ip::tcp::socket& socket, const asio::ip::tcp& protocol);

// Waits for the next connection; `accepted` is called once, with it or with the error.
// The acceptor must outlive the wait (the handler should hold its owner).
void async_accept_uninherited(asio::ip::tcp::acceptor& acceptor,
                              std::function<void(std::error_code, asio::ip::tcp::socket)> accepted);

}  // namespace ftp
