#include "upload_names.h"

namespace ftp {
namespace {

// Drops the last character (all bytes of its UTF-8 sequence).
void drop_last_character(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

std::string shortened(std::string stem, std::string_view tail, std::size_t limit) {
    std::size_t tail_length = name_length(tail);
    while (!stem.empty() && name_length(stem) + tail_length > limit) drop_last_character(stem);
    return stem;
}

}  // namespace

std::string fitted_name(std::string_view name, std::string_view insert, std::string_view append, std::size_t limit) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) dot = name.size();
    std::string tail = std::string(insert) + std::string(name.substr(dot)) + std::string(append);
    std::string stem = shortened(std::string(name.substr(0, dot)), tail, limit);
    if (!stem.empty() || dot == 0) return stem + tail;
    // The extension alone takes all the room: it is cut like any other text.
    std::string whole = shortened(std::string(name), std::string(insert) + std::string(append), limit);
    return whole + std::string(insert) + std::string(append);
}

}  // namespace ftp
