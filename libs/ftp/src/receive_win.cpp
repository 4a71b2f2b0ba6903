#include "transfer.h"

namespace ftp {

std::shared_ptr<Transfer> make_receive(asio::ip::tcp::socket socket, File file, TransferPace pace, TransferDone done) {
    return make_buffered_receive(std::move(socket), std::move(file), pace, std::move(done));
}

}  // namespace ftp
