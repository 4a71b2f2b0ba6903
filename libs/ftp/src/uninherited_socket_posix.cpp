#include <sys/socket.h>

#include <cerrno>

#include "uninherited_socket.h"

namespace ftp {
namespace {

template <class Socket>
std::error_code open_native(Socket& socket, const asio::ip::tcp& protocol) {
    int fd = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, protocol.protocol());
    if (fd < 0) return {errno, std::system_category()};
    std::error_code ec;
    socket.assign(protocol, fd, ec);
    if (ec) ::close(fd);
    return ec;
}

}  // namespace

void open_uninherited(asio::ip::tcp::acceptor& acceptor, const asio::ip::tcp& protocol) {
    if (auto ec = open_native(acceptor, protocol)) throw std::system_error(ec, "opening a listening socket");
    // accept4 after a wait must not block when the connection went meanwhile.
    acceptor.native_non_blocking(true);
}

std::error_code open_uninherited(asio::ip::tcp::socket& socket, const asio::ip::tcp& protocol) {
    return open_native(socket, protocol);
}

void async_accept_uninherited(asio::ip::tcp::acceptor& acceptor,
                              std::function<void(std::error_code, asio::ip::tcp::socket)> accepted) {
    acceptor.async_wait(asio::ip::tcp::acceptor::wait_read,
                        [&acceptor, accepted = std::move(accepted)](std::error_code ec) mutable {
                            asio::ip::tcp::socket socket(acceptor.get_executor());
                            if (ec) {
                                accepted(ec, std::move(socket));
                                return;
                            }
                            sockaddr_storage peer{};
                            socklen_t length = sizeof peer;
                            int fd = ::accept4(acceptor.native_handle(), reinterpret_cast<sockaddr*>(&peer), &length,
                                               SOCK_CLOEXEC);
                            if (fd < 0) {
                                // Gone before we took it, or a signal: wait for the next one.
                                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR) {
                                    async_accept_uninherited(acceptor, std::move(accepted));
                                    return;
                                }
                                accepted({errno, std::system_category()}, std::move(socket));
                                return;
                            }
                            socket.assign(peer.ss_family == AF_INET6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), fd, ec);
                            if (ec) ::close(fd);
                            accepted(ec, std::move(socket));
                        });
}

}  // namespace ftp
