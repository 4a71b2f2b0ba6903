#pragma once
// The port of the "FTP 포트" field as a number. The run request checks it with the same
// rule that the receiver listens by, so a port the form lets through is one it can serve.

#include <cstdint>
#include <optional>
#include <string_view>

// Decimal digits with blanks around them, 1 to 65535; empty for anything else.
std::optional<std::uint16_t> port_number(std::string_view text);
