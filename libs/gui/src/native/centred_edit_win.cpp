// Single-line text, centred vertically.
// A single-line edit draws its text at the top of its client area, so a field taller
// than its font shows the text high up. The spare height moves into the non-client
// area, half above and half below, painted in the field's own background.
#include "win32_controls.h"  // <windows.h> before every other Windows header

#include <commctrl.h>

namespace gui::win32 {
namespace {

int font_height(HWND control) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW text{};
    GetTextMetricsW(dc, &text);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return text.tmHeight;
}

// The client rectangle (screen coordinates) that the edit itself would take.
RECT uncentred_client(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    DefSubclassProc(control, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rect));
    return rect;
}

void paint_bands(HWND control) {
    RECT window{};
    GetWindowRect(control, &window);
    RECT full = uncentred_client(control);
    RECT client{};
    GetClientRect(control, &client);
    MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&client), 2);
    HDC dc = GetWindowDC(control);
    bool plain = IsWindowEnabled(control) && !(GetWindowLongW(control, GWL_STYLE) & ES_READONLY);
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(control), plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                                       reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    if (!brush) brush = GetSysColorBrush(plain ? COLOR_WINDOW : COLOR_BTNFACE);
    RECT above{full.left - window.left, full.top - window.top, full.right - window.left, client.top - window.top};
    RECT below{full.left - window.left, client.bottom - window.top, full.right - window.left, full.bottom - window.top};
    FillRect(dc, &above, brush);
    FillRect(dc, &below, brush);
    ReleaseDC(control, dc);
}

LRESULT CALLBACK centred_text(HWND control, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR) {
    switch (message) {
    case WM_NCCALCSIZE: {
        LRESULT result = DefSubclassProc(control, message, w, l);
        RECT* client = w ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(l)->rgrc[0] : reinterpret_cast<RECT*>(l);
        int spare = (client->bottom - client->top) - font_height(control);
        if (spare > 1) {
            client->top += spare / 2;
            client->bottom -= spare - spare / 2;
        }
        return result;
    }
    case WM_NCPAINT: {
        LRESULT result = DefSubclassProc(control, message, w, l);
        paint_bands(control);
        return result;
    }
    case WM_NCHITTEST: {
        // A click in a band belongs to the field, as it looks.
        LRESULT hit = DefSubclassProc(control, message, w, l);
        RECT full = uncentred_client(control);
        POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
        return hit == HTBORDER || hit == HTNOWHERE ? (PtInRect(&full, at) ? HTCLIENT : hit) : hit;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(control, &centred_text, id);
        break;
    }
    return DefSubclassProc(control, message, w, l);
}

}  // namespace

void centre_edit_text(HWND edit) { SetWindowSubclass(edit, &centred_text, 1, 0); }

}  // namespace gui::win32
