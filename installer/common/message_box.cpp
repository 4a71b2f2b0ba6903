#include <windows.h>

#include <string>

#include "gui/message_box.h"
#include "setup_step.h"

namespace setup {

// The toolkit's own box: its text in a font with Hangul (Malgun Gothic first), where the
// system's message box on a non-Korean Windows would show empty squares.
void show_information_box(std::string_view title, std::string_view text) {
    gui::show_message(gui::MessageKind::Info, title, text);
}

void show_error_box(std::string_view title, std::string_view text) {
    gui::show_message(gui::MessageKind::Error, title, text);
}

void show_step_failure(std::string_view title, std::string_view what_stopped, const StepFailed& failure) {
    std::string text = "'" + failure.step() + "' 단계에서 " + std::string(what_stopped) + " 중단되었습니다.\n\n" + failure.what();
    show_error_box(title, text);
}

}  // namespace setup
