#include "ftp/port_probe.h"

#include <string>
#include <system_error>

#include "listener.h"

namespace ftp {

bool can_listen(std::string_view address, std::uint16_t port) {
    std::error_code ec;
    auto ip = asio::ip::make_address(std::string(address), ec);
    if (ec) return false;
    try {
        asio::io_context io;
        asio::ip::tcp::acceptor acceptor(io);
        asio::ip::tcp::endpoint endpoint(ip, port);
        acceptor.open(endpoint.protocol());
        prepare_listener(acceptor);
        acceptor.bind(endpoint);
        acceptor.listen();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace ftp
