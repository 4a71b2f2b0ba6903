#include "transfer.h"

namespace ftp {

// Windows keeps CRLF line ends, so ASCII uploads are stored as they come.
std::shared_ptr<Transfer> make_receive(asio::ip::tcp::socket socket, File file, bool,
                                       std::chrono::milliseconds stall_timeout, TransferDone done) {
    return make_buffered_receive(std::move(socket), std::move(file), false, stall_timeout, std::move(done));
}

}  // namespace ftp
