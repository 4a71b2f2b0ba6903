#include "upload_names.h"

namespace ftp {

// Linux limits a name to 255 bytes, whatever they encode.
std::size_t name_length(std::string_view name) { return name.size(); }

}  // namespace ftp
