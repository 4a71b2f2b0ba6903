#include "window/log_box_line.h"

#include "common/failure_sentence.h"
#include "common/shown_value.h"

std::string log_box_line(std::string_view line) {
    // Line breaks inside one line (a device's message, a browser's text) become blanks.
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') continue;
        text += line[i] == '\n' || line[i] == '\r' ? ' ' : line[i];
    }
    if (const std::size_t detail = failure_detail_start(text); detail != std::string::npos) {
        const std::string inside = text.substr(detail + 2, text.size() - detail - 3);
        const std::string cut = shown_value(inside, LOG_BOX_DETAIL_CHARACTERS);
        if (cut != inside) text = text.substr(0, detail) + " (" + cut + ")";
    }
    return shown_value(text, LOG_BOX_LINE_CHARACTERS);
}
