#pragma once
// A modal message box for programs without a window of their own (the setup programs):
// the toolkit's own box with one button labelled ok_label, its text in a font that has
// Hangul.

#include <string_view>

#include "gui/window.h"

namespace gui {

void show_message(MessageKind kind, std::string_view title, std::string_view text, std::string_view ok_label);

}  // namespace gui
