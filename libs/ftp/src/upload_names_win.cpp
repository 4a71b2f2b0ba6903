#include "upload_names.h"

namespace ftp {

// Windows limits a name to 255 UTF-16 units: one per character, two beyond U+FFFF
// (a 4-byte UTF-8 sequence).
std::size_t name_length(std::string_view name) {
    std::size_t units = 0;
    for (unsigned char c : name) {
        if ((c & 0xC0) != 0x80) ++units;
        if (c >= 0xF0) ++units;
    }
    return units;
}

}  // namespace ftp
