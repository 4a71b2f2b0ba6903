#include "error_text.h"

#include "platform/text.h"

namespace ftp {

std::string error_text(const std::error_code& error) {
    std::string message = error.message();
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    if (platform::is_valid_utf8(message)) return message;
    return platform::code_page_to_utf8(message, platform::ANSI_CODE_PAGE)
        .value_or("error " + std::to_string(error.value()));
}

}  // namespace ftp
