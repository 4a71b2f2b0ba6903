#include "transfer.h"

namespace ftp {

std::shared_ptr<Transfer> make_receive(asio::ip::tcp::socket socket, File file,
                                       std::chrono::milliseconds stall_timeout, TransferDone done) {
    return make_buffered_receive(std::move(socket), std::move(file), stall_timeout, std::move(done));
}

}  // namespace ftp
