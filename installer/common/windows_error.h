#pragma once

#include <string>

namespace setup {

// The system's own text for a Win32 error code, in the user's language, without the
// trailing line break.
std::string windows_error_text(unsigned long code);

// windows_error_text(GetLastError()).
std::string last_windows_error_text();

}  // namespace setup
