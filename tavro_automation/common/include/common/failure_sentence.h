#pragma once
// The shape of every failure text a user reads: one Korean sentence made from its kind's
// form, then the technical detail in parentheses for support.

#include <map>
#include <string>

#include "common/frontend.h"

struct FailureForm {
    const char* text;                  // {name} marks are filled in; {setting} as below
    const char* window_setting;        // where the window lets the user change it
    const char* command_line_setting;  // the same for tavroctl
};

inline std::string failure_sentence(const FailureForm& form, Frontend frontend,
                                    std::map<std::string, std::string> values, const std::string& detail) {
    values["setting"] = frontend == Frontend::window ? form.window_setting : form.command_line_setting;
    // One pass over the form: a value is never read as a mark.
    const std::string text = form.text;
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string::npos ? open : text.find('}', open);
        if (close == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at) + values.at(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    if (!detail.empty()) out += " (" + detail + ")";
    return out;
}

// Where the technical detail begins in a failure's text: at the " (" whose parenthesis
// closes at the very end (the detail may hold parentheses of its own); npos: none.
inline std::size_t failure_detail_start(const std::string& text) {
    if (text.empty() || text.back() != ')') return std::string::npos;
    int depth = 0;
    for (std::size_t i = text.size(); i-- > 0;) {
        if (text[i] == ')') ++depth;
        if (text[i] == '(' && --depth == 0) return i > 0 && text[i - 1] == ' ' ? i - 1 : std::string::npos;
    }
    return std::string::npos;
}
