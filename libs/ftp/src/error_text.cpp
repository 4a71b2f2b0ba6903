#include "error_text.h"

#include "platform/system_error.h"

namespace ftp {

std::string error_text(const std::error_code& error) { return platform::system_error_text(error); }

}  // namespace ftp
