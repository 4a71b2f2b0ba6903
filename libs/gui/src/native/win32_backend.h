#pragma once
// Private to the Win32 backend (the *_win.cpp files of this folder).

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "grid_layout.h"
#include "gui/toolkit.h"

namespace gui::win32 {

// What the layout needs of the current monitor: its DPI, the form's font and that
// font's sizes. Spacing in the interface is given at 96 DPI and scaled here.
struct Metrics {
    UINT dpi = USER_DEFAULT_SCREEN_DPI;
    HFONT font = nullptr;
    int char_width = 7;    // average width of a character of `font`
    int line_height = 16;  // height of one line of `font`
    int scale(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }
};

// True when the font has a glyph for Hangul (checked with U+AC00).
bool has_hangul(HFONT font);
// The system's message font for the DPI (Malgun Gothic on Korean Windows). Where that
// font has no Hangul, a Korean font of the same size takes its place. The caller owns it.
HFONT make_form_font(UINT dpi);
LOGFONTW message_font_at(UINT dpi);

// The size of one line of text in the font.
layout::Size text_extent(const Metrics& metrics, std::wstring_view text);

// Runs a callback that came through a window procedure; nothing may unwind into Windows.
void run_guarded(const Callback& call);

// The modal box with an icon (IDI_*, or null), the text and OK, or yes and no for a
// question, in a font with Hangul; the answer's IDOK, IDYES or IDNO. Escape and the
// close button answer no, or OK (message_dialog_win.cpp). The buttons read as labels says.
int run_message_dialog(HWND owner, PCWSTR icon, bool question, std::string_view title, std::string_view text,
                       const ButtonLabels& labels);

// Modal dialogs over the owner window (dialogs_win.cpp).
void show_message_box(HWND owner, MessageKind kind, std::string_view title, std::string_view text,
                      const ButtonLabels& labels);
bool ask_question(HWND owner, std::string_view title, std::string_view text, const ButtonLabels& labels);
std::optional<std::string> pick_folder(HWND owner, std::string_view title, std::string_view start_folder);

// The main window (window_win.cpp).
std::unique_ptr<Window> make_main_window(Toolkit& toolkit, const ButtonLabels& labels);

// Keyboard handling of a form for a message of the loop: Tab and Shift+Tab move through
// the controls, Space and Enter press the focused button. True when it was handled.
bool handle_form_keys(MSG& message);

}  // namespace gui::win32
