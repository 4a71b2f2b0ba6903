#pragma once

#include <string>

// The host towards which the local address is probed: the default device.
extern const char* const DEFAULT_DEVICE_HOST;

// This PC's IPv4 address on the route to host (dotted decimal), or empty text when
// there is no such route. A datagram connect sends nothing.
std::string current_ip(const std::string& host = DEFAULT_DEVICE_HOST);
