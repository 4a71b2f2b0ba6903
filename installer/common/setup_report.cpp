#include "setup_report.h"

#include "gui/message_box.h"

namespace setup {
namespace {

constexpr char OK_LABEL[] = "확인";

// Built step by step: GCC 12 warns wrongly (-Wrestrict) on "literal" + string here.
std::string as_line(std::string_view title, std::string_view text) {
    std::string line = "[";
    line += title;
    line += "] ";
    line += text;
    return line;
}

}  // namespace

void SetupReport::note(std::string_view text) {
    if (log) log->write_line(text);
}

// The toolkit's own box: its text in a font with Hangul (Malgun Gothic first), where the
// system's message box on a non-Korean Windows would show empty squares.
void SetupReport::information(std::string_view title, std::string_view text) {
    note(as_line(title, text));
    if (!silent_) gui::show_message(gui::MessageKind::Info, title, text, OK_LABEL);
}

void SetupReport::error(std::string_view title, std::string_view text) {
    note(as_line(title, text));
    if (!silent_) gui::show_message(gui::MessageKind::Error, title, text, OK_LABEL);
}

}  // namespace setup
