#pragma once
// The simulator sends scans to loopback only, so that no test can reach another machine.

#include <netinet/in.h>

#include <optional>
#include <string_view>

// The address of host when it is "localhost" or an IPv4 literal inside 127.0.0.0/8;
// nothing for any other host (no name lookup is made).
std::optional<in_addr> loopback_address(std::string_view host);
bool is_loopback(const in_addr& address);
