#include <windows.h>

#include <string>

#include "platform/text.h"

namespace platform {

std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page) {
    if (bytes.empty()) return std::string();
    UINT page = code_page == ANSI_CODE_PAGE ? CP_ACP : code_page;
    int length = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(),
                                     static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                        wide.data(), length);
    return to_utf8(wide);
}

}  // namespace platform
