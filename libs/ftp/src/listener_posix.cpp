#include "listener.h"

namespace ftp {

// On Linux SO_REUSEADDR only lets us bind over TIME_WAIT, never over a live listener.
void prepare_listener(asio::ip::tcp::acceptor& acceptor) {
    acceptor.set_option(asio::socket_base::reuse_address(true));
}

}  // namespace ftp
