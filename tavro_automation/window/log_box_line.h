#pragma once
// A log line as the window's log box shows it. The Korean sentence stays as it is; the
// technical detail after it becomes one line cut to a line's length, and no text runs
// to a page (a device's text, a value from the settings file). The
// report of a failed visit keeps every line whole (its log.txt).

#include <string>
#include <string_view>

inline constexpr std::size_t LOG_BOX_DETAIL_CHARACTERS = 80;
inline constexpr std::size_t LOG_BOX_LINE_CHARACTERS = 600;

std::string log_box_line(std::string_view line);
