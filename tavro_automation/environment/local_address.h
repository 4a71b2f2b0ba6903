#pragma once

#include <string>

// The host towards which the local address is probed: the default device.
extern const char* const DEFAULT_DEVICE_HOST;

// This PC's IPv4 address on the route to host (dotted decimal), or empty text when
// there is no such route. A datagram connect sends nothing.
std::string current_ip(const std::string& host = DEFAULT_DEVICE_HOST);

// True for dotted-decimal IPv4 text ("10.0.0.7"), false for host names and IPv6.
bool is_ipv4_address(const std::string& text);

// True when the IPv4 address belongs to one of this PC's interfaces: a datagram socket
// can be bound to it. Binding sends nothing. False for anything else, also on failure.
bool is_own_address(const std::string& ipv4);
