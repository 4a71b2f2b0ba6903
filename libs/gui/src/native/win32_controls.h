#pragma once
// What the Win32 controls share beyond the layout tree: each helper has a file of its own.
#include "win32_backend.h"  // <windows.h> before every other Windows header

#include <string>

namespace gui::win32 {

// The name a screen reader gives the control, stated outright (accessible_name_win.cpp).
void set_accessible_name(HWND control, const std::string& name);

// Draws a single-line edit's text in the middle of its height (centred_edit_win.cpp).
void centre_edit_text(HWND edit);

// Gives a drop-down list's closed part this height (combo_height_win.cpp).
void fit_combo_closed_height(HWND combo, int height);

}  // namespace gui::win32
