#include "loopback_address.h"

#include <arpa/inet.h>

#include <string>

bool is_loopback(const in_addr& address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

std::optional<in_addr> loopback_address(std::string_view host) {
    const std::string text = host == "localhost" ? "127.0.0.1" : std::string(host);
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
    if (!is_loopback(address)) return std::nullopt;
    return address;
}
