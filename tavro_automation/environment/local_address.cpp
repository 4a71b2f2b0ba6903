#include "environment/local_address.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

const char* const DEFAULT_DEVICE_HOST = TAVRO_DEFAULT_DEVICE_HOST;

std::string current_ip(const std::string& host) {
    try {
        asio::io_context io;
        asio::ip::udp::resolver resolver(io);
        auto endpoints = resolver.resolve(asio::ip::udp::v4(), host, "80");
        asio::ip::udp::socket socket(io);
        asio::connect(socket, endpoints);
        auto address = socket.local_endpoint().address();
        return address.is_v4() ? address.to_string() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

// Four decimal numbers 0-255 joined by dots, without leading zeros: the form Windows
// and the device pages show. (The system parsers differ: some take "10.0.7" too.)
bool is_ipv4_address(const std::string& text) {
    int parts = 0;
    std::size_t at = 0;
    while (true) {
        std::size_t end = at;
        while (end < text.size() && end - at < 4 && text[end] >= '0' && text[end] <= '9') ++end;
        const std::size_t digits = end - at;
        if (digits == 0 || digits > 3 || (digits > 1 && text[at] == '0')) return false;
        if (std::stoi(text.substr(at, digits)) > 255) return false;
        ++parts;
        if (end == text.size()) return parts == 4;
        if (text[end] != '.' || parts == 4) return false;
        at = end + 1;
    }
}

bool is_own_address(const std::string& ipv4) {
    if (!is_ipv4_address(ipv4)) return false;
    for (const auto& own : own_ipv4_addresses())
        if (own == ipv4) return true;
    return false;
}
