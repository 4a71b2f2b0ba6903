#include "window/log_box_line.h"

#include "common/failure_sentence.h"
#include "common/shown_value.h"

std::string log_box_line(std::string_view line) {
    std::string text(line);
    if (const std::size_t detail = failure_detail_start(text); detail != std::string::npos) {
        // The detail is one line of the box: a browser's text may hold line breaks.
        std::string inside;
        for (std::size_t i = detail + 2; i + 1 < text.size(); ++i) {
            if (text[i] == '\r' && text[i + 1] == '\n') continue;
            inside += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
        }
        text = text.substr(0, detail) + " (" + shown_value(inside, LOG_BOX_DETAIL_CHARACTERS) + ")";
    }
    return shown_value(text, LOG_BOX_LINE_CHARACTERS);
}
