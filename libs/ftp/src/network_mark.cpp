#include "network_mark.h"

namespace ftp {

std::string network_mark(const asio::ip::address& peer) {
    const std::string host = peer.is_v6() ? "[" + peer.to_string() + "]" : peer.to_string();
    return "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=ftp://" + host + "/\r\n";
}

}  // namespace ftp
