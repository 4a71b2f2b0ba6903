#pragma once
// The system's own text for an error, as UTF-8, for every text that a user or a log is
// shown. Windows gives its texts in the user's language and in the ANSI code page (949
// on a Korean PC); taken as they come they turn into mojibake.

#include <string>
#include <system_error>

namespace platform {

// Without the trailing full stop and line break, as it goes after a colon or into
// parentheses; "error N" when the system has no text for it.
// Windows: a code of the system category (a Win32 or Winsock error, or an HRESULT) is
// asked for as wide text; any other (the C runtime's errno texts, a library's own) is
// read from the ANSI code page. POSIX: the text as it is.
std::string system_error_text(const std::error_code& error);

// The text of the calling thread's last error: GetLastError() on Windows, errno on POSIX.
std::string last_system_error_text();

}  // namespace platform
