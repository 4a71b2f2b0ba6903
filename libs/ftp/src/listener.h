#pragma once

#include <asio.hpp>

namespace ftp {

// Socket options for the listening socket, set before it binds: a port that another
// program listens on must fail to bind, while our own connections in TIME_WAIT must not
// keep a restarted server from binding it again.
void prepare_listener(asio::ip::tcp::acceptor& acceptor);

}  // namespace ftp
