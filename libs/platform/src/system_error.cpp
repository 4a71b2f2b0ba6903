#include "platform/system_error.h"

#include "native_error_text.h"

namespace platform {

std::string system_error_text(const std::error_code& error) {
    std::string text = native_error_text(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(error.value()) : text;
}

}  // namespace platform
