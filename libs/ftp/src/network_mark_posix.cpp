#include "network_mark.h"

namespace ftp {

// No desktop of this system reads a mark of origin on a file.
void write_network_mark(const std::filesystem::path&, const std::string&) {}

}  // namespace ftp
