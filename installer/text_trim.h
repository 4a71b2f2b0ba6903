#pragma once

#include <string>
#include <string_view>

namespace installer {

// The text without white space (line breaks included) at either end.
inline std::string trim_white_space(std::string_view text) {
    constexpr std::string_view WHITE_SPACE = " \t\r\n\v\f";
    auto first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(WHITE_SPACE);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace installer
