#pragma once

#include <string>
#include <vector>

// The host towards which the local address is probed: the default device.
extern const char* const DEFAULT_DEVICE_HOST;

// This PC's IPv4 address on the route to host (dotted decimal), or empty text when
// there is no such route. A datagram connect sends nothing.
std::string current_ip(const std::string& host = DEFAULT_DEVICE_HOST);

// True for dotted-decimal IPv4 text ("10.0.0.7"), false for host names and IPv6.
bool is_ipv4_address(const std::string& text);

// The IPv4 addresses of this PC's network interfaces, loopback included, dotted
// decimal; empty when they cannot be listed.
std::vector<std::string> own_ipv4_addresses();

// True when the IPv4 address is one of own_ipv4_addresses(); false for anything else.
bool is_own_address(const std::string& ipv4);
