#include "windows_error.h"

#include <windows.h>

#include "platform/windows_error.h"

namespace setup {

std::string windows_error_text(unsigned long code) { return platform::windows_error_text(code); }

std::string last_windows_error_text() { return windows_error_text(GetLastError()); }

}  // namespace setup
