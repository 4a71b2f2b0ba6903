#include "network_mark.h"

namespace ftp {

// No desktop of this system reads a mark of origin on a file.
bool writes_network_marks() { return false; }

void write_network_mark(const std::filesystem::path&, const std::string&) {}

}  // namespace ftp
