#pragma once

#include <cstdint>
#include <string_view>

namespace ftp {

// Whether a Server could listen on this address and port right now, bound by the same
// rule (a port another program listens on is taken). The answer may be stale a moment
// later: use it for advice, never in place of the Server's own bind.
bool can_listen(std::string_view address, std::uint16_t port);

}  // namespace ftp
