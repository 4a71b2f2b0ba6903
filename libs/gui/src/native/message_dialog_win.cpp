// The modal message and question box of the Win32 backend: an icon, the text and the
// buttons, laid out from the text as measured in the very font it is drawn with. That
// font has Hangul (Malgun Gothic first), so Korean text shows whole on any Windows,
// also where the system's dialog font has none.
#include "win32_backend.h"  // <windows.h> before every other Windows header

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"

namespace gui::win32 {
namespace {

// Sizes at 96 DPI, scaled for the box's monitor.
constexpr int MARGIN = 12;
constexpr int ICON_GAP = 12;
constexpr int TEXT_MAX_WIDTH = 400;
constexpr int BUTTON_MIN_WIDTH = 80;
constexpr int BUTTON_PADDING = 24;
constexpr int BUTTON_GAP = 8;
constexpr int BUTTON_EXTRA_HEIGHT = 10;
constexpr UINT TEXT_FORMAT = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
constexpr WORD TEXT_ID = 1000;
constexpr WORD ICON_ID = 1001;
constexpr WORD BUTTON_CLASS = 0x0080;
constexpr WORD STATIC_CLASS = 0x0082;

struct BoxButton {
    int id;
    std::wstring text;
};

struct Box {
    PCWSTR icon;
    std::wstring text;
    std::vector<BoxButton> buttons;
    int escape_answer;
    HFONT font = nullptr;
    HICON icon_handle = nullptr;
};

// An in-memory dialog template: the box and its controls, each placed later in pixels.
class Template {
public:
    Template(const std::wstring& title, int controls) {
        align();
        add_dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER);
        add_dword(0);
        words.push_back(static_cast<WORD>(controls));
        for (int i = 0; i < 4; ++i) words.push_back(0);  // x, y, cx, cy
        words.push_back(0);                               // no menu
        words.push_back(0);                               // the standard dialog class
        add_text(title);
    }
    void add_control(DWORD style, WORD id, WORD window_class, const std::wstring& text) {
        align();
        add_dword(WS_CHILD | WS_VISIBLE | style);
        add_dword(0);
        for (int i = 0; i < 4; ++i) words.push_back(0);
        words.push_back(id);
        words.push_back(0xFFFF);
        words.push_back(window_class);
        add_text(text);
        words.push_back(0);  // no creation data
    }
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }

private:
    void align() {
        while (words.size() % 2) words.push_back(0);
    }
    void add_dword(DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    }
    void add_text(const std::wstring& text) {
        words.insert(words.end(), text.begin(), text.end());
        words.push_back(0);
    }
    std::vector<WORD> words;
};

// Malgun Gothic where it is installed (every Windows 10 and 11), else the system's
// message font when it has Hangul, else another Korean font; at the message font's size.
HFONT make_box_font(UINT dpi) {
    LOGFONTW face = message_font_at(dpi);
    lstrcpynW(face.lfFaceName, L"Malgun Gothic", LF_FACESIZE);
    if (HFONT malgun = CreateFontIndirectW(&face)) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, malgun);
        wchar_t chosen[LF_FACESIZE] = L"";
        GetTextFaceW(dc, LF_FACESIZE, chosen);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        // Asked for a face that is not installed, GDI hands out another one.
        if (lstrcmpiW(chosen, L"Malgun Gothic") == 0 && has_hangul(malgun)) return malgun;
        DeleteObject(malgun);
    }
    return make_form_font(dpi);
}

SIZE measure_text(HWND dialog, HFONT font, const std::wstring& text, int max_width) {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, font);
    RECT rect{0, 0, max_width, 0};
    DrawTextW(dc, text.c_str(), -1, &rect, DT_CALCRECT | TEXT_FORMAT);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    return {rect.right, rect.bottom};
}

BOOL CALLBACK set_font(HWND child, LPARAM font) {
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

void lay_out(HWND dialog, Box& box) {
    const UINT dpi = GetDpiForWindow(dialog);
    auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    box.font = make_box_font(dpi);
    EnumChildWindows(dialog, &set_font, reinterpret_cast<LPARAM>(box.font));

    const int margin = scale(MARGIN);
    int icon_size = 0;
    if (box.icon) {
        icon_size = GetSystemMetricsForDpi(SM_CXICON, dpi);
        box.icon_handle = static_cast<HICON>(LoadImageW(nullptr, box.icon, IMAGE_ICON, icon_size, icon_size, LR_SHARED));
        SendDlgItemMessageW(dialog, ICON_ID, STM_SETICON, reinterpret_cast<WPARAM>(box.icon_handle), 0);
        SetWindowPos(GetDlgItem(dialog, ICON_ID), nullptr, margin, margin, icon_size, icon_size, SWP_NOZORDER);
    }
    const SIZE text = measure_text(dialog, box.font, box.text, scale(TEXT_MAX_WIDTH));
    const int text_x = margin + (icon_size ? icon_size + scale(ICON_GAP) : 0);
    const int text_y = margin + std::max(0, (icon_size - static_cast<int>(text.cy)) / 2);
    SetWindowPos(GetDlgItem(dialog, TEXT_ID), nullptr, text_x, text_y, text.cx, text.cy, SWP_NOZORDER);

    int button_width = scale(BUTTON_MIN_WIDTH);
    int line = 0;
    for (const auto& button : box.buttons) {
        SIZE caption = measure_text(dialog, box.font, button.text, scale(TEXT_MAX_WIDTH));
        button_width = std::max(button_width, static_cast<int>(caption.cx) + scale(BUTTON_PADDING));
        line = std::max(line, static_cast<int>(caption.cy));
    }
    const int button_height = line + scale(BUTTON_EXTRA_HEIGHT);
    const int count = static_cast<int>(box.buttons.size());
    const int buttons_width = count * button_width + (count - 1) * scale(BUTTON_GAP);
    const int client_width = std::max(text_x + static_cast<int>(text.cx) + margin, buttons_width + 2 * margin);
    const int buttons_y = margin + std::max(icon_size, static_cast<int>(text.cy)) + margin;
    int x = client_width - margin - buttons_width;
    for (const auto& button : box.buttons) {
        SetWindowPos(GetDlgItem(dialog, button.id), nullptr, x, buttons_y, button_width, button_height, SWP_NOZORDER);
        x += button_width + scale(BUTTON_GAP);
    }

    RECT outer{0, 0, client_width, buttons_y + button_height + margin};
    AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)), dpi);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // Centred over the owner, or on the screen for a box without one.
    RECT over{};
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (!owner || !IsWindowVisible(owner) || !GetWindowRect(owner, &over))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
    SetWindowPos(dialog, nullptr, over.left + ((over.right - over.left) - width) / 2,
                 over.top + ((over.bottom - over.top) - height) / 2, width, height, SWP_NOZORDER);
    SetFocus(GetDlgItem(dialog, box.buttons.front().id));
}

INT_PTR CALLBACK box_procedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
    auto* box = reinterpret_cast<Box*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, l);
        lay_out(dialog, *reinterpret_cast<Box*>(l));
        SetForegroundWindow(dialog);
        return FALSE;  // the focus is set
    case WM_COMMAND: {
        // Escape and the close button come as IDCANCEL: no for a question, OK otherwise.
        int id = LOWORD(w) == IDCANCEL ? box->escape_answer : LOWORD(w);
        for (const auto& button : box->buttons)
            if (button.id == id) EndDialog(dialog, id);
        return TRUE;
    }
    case WM_CLOSE:
        EndDialog(dialog, box->escape_answer);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int run_message_dialog(HWND owner, PCWSTR icon, bool question, std::string_view title, std::string_view text,
                       const ButtonLabels& labels) {
    Box box{icon, platform::to_wide(text), {}, question ? IDNO : IDOK};
    if (question) box.buttons = {{IDYES, platform::to_wide(labels.yes)}, {IDNO, platform::to_wide(labels.no)}};
    else box.buttons = {{IDOK, platform::to_wide(labels.ok)}};

    Template form(platform::to_wide(title), static_cast<int>(box.buttons.size()) + (icon ? 2 : 1));
    if (icon) form.add_control(SS_ICON, ICON_ID, STATIC_CLASS, L"");
    form.add_control(SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, TEXT_ID, STATIC_CLASS, box.text);
    bool first = true;
    for (const auto& button : box.buttons) {
        form.add_control(WS_TABSTOP | (first ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), static_cast<WORD>(button.id),
                         BUTTON_CLASS, button.text);
        first = false;
    }
    INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), form.get(), owner, &box_procedure,
                                             reinterpret_cast<LPARAM>(&box));
    if (box.font) DeleteObject(box.font);
    return static_cast<int>(answer);
}

}  // namespace gui::win32
