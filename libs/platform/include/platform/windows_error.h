#pragma once
// Windows only: the system's own text for a Win32 or Winsock error code.

#include <string>

namespace platform {

// In the user's language, without the trailing line break; "error N" when the system
// has no text for the code.
std::string windows_error_text(unsigned long code);

}  // namespace platform
