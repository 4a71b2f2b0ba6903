#include <winsock2.h>

#include <system_error>

#include "listener.h"

namespace ftp {

// On Windows SO_REUSEADDR would let two programs share a port; exclusive use makes a
// taken port fail and keeps others from binding over ours.
void prepare_listener(asio::ip::tcp::acceptor& acceptor) {
    BOOL on = TRUE;
    if (setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0) {
        throw std::system_error(WSAGetLastError(), std::system_category(), "setting SO_EXCLUSIVEADDRUSE");
    }
}

}  // namespace ftp
