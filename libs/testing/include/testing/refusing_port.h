#pragma once
// For Linux tests that need an address where nobody listens: a port of 127.0.0.1 that is
// bound but not listening. Connections to it are refused, and no other socket can be
// given the port while the object lives (a port bound and released again can be).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testing_support {

class RefusingPort {
public:
    RefusingPort() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::string why = std::strerror(errno);
            if (fd >= 0) ::close(fd);
            throw std::runtime_error("bind a port on 127.0.0.1 without listening: " + why);
        }
        bound = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t port() const { return bound; }

private:
    int fd;
    std::uint16_t bound = 0;
};

}  // namespace testing_support
