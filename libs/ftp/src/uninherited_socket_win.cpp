#include <winsock2.h>
#include <windows.h>

#include "uninherited_socket.h"

namespace ftp {
namespace {

template <class Socket>
std::error_code open_native(Socket& socket, const asio::ip::tcp& protocol) {
    // Overlapped, as asio's own: its completion port serves it.
    SOCKET s = WSASocketW(protocol.family(), SOCK_STREAM, protocol.protocol(), nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        // Systems before Windows 7 SP1 know no such flag: unmark it right after.
        s = WSASocketW(protocol.family(), SOCK_STREAM, protocol.protocol(), nullptr, 0, WSA_FLAG_OVERLAPPED);
        if (s == INVALID_SOCKET) return {WSAGetLastError(), std::system_category()};
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    }
    std::error_code ec;
    socket.assign(protocol, s, ec);
    if (ec) closesocket(s);
    return ec;
}

}  // namespace

void open_uninherited(asio::ip::tcp::acceptor& acceptor, const asio::ip::tcp& protocol) {
    if (auto ec = open_native(acceptor, protocol)) throw std::system_error(ec, "opening a listening socket");
}

std::error_code open_uninherited(asio::ip::tcp::socket& socket, const asio::ip::tcp& protocol) {
    return open_native(socket, protocol);
}

void async_accept_uninherited(asio::ip::tcp::acceptor& acceptor,
                              std::function<void(std::error_code, asio::ip::tcp::socket)> accepted) {
    acceptor.async_accept([accepted = std::move(accepted)](std::error_code ec, asio::ip::tcp::socket socket) {
        if (!ec) SetHandleInformation(reinterpret_cast<HANDLE>(socket.native_handle()), HANDLE_FLAG_INHERIT, 0);
        accepted(ec, std::move(socket));
    });
}

}  // namespace ftp
