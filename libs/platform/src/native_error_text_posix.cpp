#include <cerrno>

#include "native_error_text.h"
#include "platform/system_error.h"

namespace platform {

// The texts of a Linux program are UTF-8 as they come.
std::string native_error_text(const std::error_code& error) { return error.message(); }

std::string last_system_error_text() { return system_error_text({errno, std::generic_category()}); }

}  // namespace platform
