#pragma once
// The system's text for an error as the platform gives it, converted to UTF-8 (twins).

#include <string>
#include <system_error>

namespace platform {

// May end in a line break; empty when the system has no text.
std::string native_error_text(const std::error_code& error);

}  // namespace platform
