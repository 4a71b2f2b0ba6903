#pragma once
// A value from the settings file or a device, as a text shows it: cut to a readable
// length (a whole character at a time) with "…", so that a megabyte of name never
// fills the log box, a notice or a box. Reports keep the whole text.

#include <string>
#include <string_view>

inline constexpr std::size_t SHOWN_VALUE_CHARACTERS = 80;

inline std::string shown_value(std::string_view value, std::size_t characters = SHOWN_VALUE_CHARACTERS) {
    std::size_t at = 0;
    for (std::size_t counted = 0; at < value.size(); ++counted) {
        if (counted == characters) return std::string(value.substr(0, at)) + "…";
        ++at;
        while (at < value.size() && (static_cast<unsigned char>(value[at]) & 0xC0) == 0x80) ++at;
    }
    return std::string(value);
}
