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
