// The closed height of a drop-down list.
#include "win32_controls.h"  // <windows.h> before every other Windows header

namespace gui::win32 {

// The closed part is as tall as its selection item and a frame, whatever height the
// window is given; the item is sized so that it stands as tall as the fields. What the
// item height leaves out differs between systems, so the frame is measured once from a
// setting of the current value.
void fit_combo_closed_height(HWND combo, int height) {
    RECT closed{};
    GetWindowRect(combo, &closed);
    if (closed.bottom - closed.top == height) return;
    LRESULT item = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (item == CB_ERR || item <= 0) return;
    SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), item);
    GetWindowRect(combo, &closed);
    int frame = (closed.bottom - closed.top) - static_cast<int>(item);
    if (height - frame > 0) SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - frame);
}

}  // namespace gui::win32
