#include "environment/local_address.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/address_v4.hpp>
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

bool is_ipv4_address(const std::string& text) {
    asio::error_code error;
    asio::ip::make_address_v4(text, error);
    return !error;
}

bool is_own_address(const std::string& ipv4) {
    asio::error_code error;
    auto address = asio::ip::make_address_v4(ipv4, error);
    if (error) return false;
    asio::io_context io;
    asio::ip::udp::socket socket(io);
    socket.open(asio::ip::udp::v4(), error);
    if (error) return false;
    socket.bind({address, 0}, error);
    return !error;
}
