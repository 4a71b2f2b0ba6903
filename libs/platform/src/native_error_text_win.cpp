#include <windows.h>

#include "native_error_text.h"
#include "platform/system_error.h"
#include "platform/text.h"

namespace platform {

// The system category's message() is FormatMessageA's text, and the C runtime's strerror
// (the generic category) is in the ANSI code page too; the wide text needs no guess.
std::string native_error_text(const std::error_code& error) {
    if (error.category() != std::system_category())
        return code_page_to_utf8(error.message(), ANSI_CODE_PAGE).value_or("");
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(error.value()), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                  nullptr);
    std::string text = length > 0 && buffer ? to_utf8(std::wstring_view(buffer, length)) : std::string();
    if (buffer) LocalFree(buffer);
    return text;
}

std::string last_system_error_text() {
    return system_error_text({static_cast<int>(GetLastError()), std::system_category()});
}

}  // namespace platform
