#pragma once

#include <string>
#include <system_error>

namespace ftp {

// The system's message for the error as UTF-8 (Windows gives it in the ANSI code page).
std::string error_text(const std::error_code& error);

}  // namespace ftp
