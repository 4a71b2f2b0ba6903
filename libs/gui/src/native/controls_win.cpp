// The Win32 backend's controls: each is a child window of the main window and a node of
// its layout tree.
#include "win32_layout_tree.h"  // <windows.h> before every other Windows header

#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"
#include "win32_controls.h"

namespace gui::win32 {
namespace {

using platform::to_utf8;
using platform::to_wide;

constexpr int COMBO_LIST_HEIGHT = 160;
constexpr int DEFAULT_FIELD_CHARS = 20;

template <class Interface>
class Control : public Interface, public Node {
public:
    Control(Host& host, const Cell& cell, std::string name, const wchar_t* window_class, DWORD style,
            DWORD extended_style, std::string_view text)
        : Node(host, cell), host(host), name(std::move(name)) {
        id = host.register_control(this, nullptr);
        hwnd = CreateWindowExW(extended_style, window_class, to_wide(text).c_str(), WS_CHILD | style, 0, 0, 0, 0,
                               host.handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
        if (!hwnd) throw std::runtime_error("a control could not be created (error " + std::to_string(GetLastError()) + ")");
        host.register_control(this, hwnd);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(host.metrics().font), FALSE);
        set_accessible_name(hwnd, this->name);
    }

    void set_visible(bool visible) override {
        shown = visible;
        host.relayout();
    }
    bool visible() const override { return shown; }
    void set_enabled(bool enabled) override { EnableWindow(hwnd, enabled); }
    bool enabled() const override { return IsWindowEnabled(hwnd) != FALSE; }
    std::string accessible_name() const override { return name; }

    void place(const layout::Rect& rect, const Metrics&) override {
        SetWindowPos(hwnd, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    void apply_visibility(bool parent_on_screen) override {
        ShowWindow(hwnd, parent_on_screen && shown ? SW_SHOWNA : SW_HIDE);
    }
    void apply_font(const Metrics& metrics) override {
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(metrics.font), TRUE);
    }

protected:
    std::wstring window_text() const {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    int chars_or(const Metrics& metrics, int fallback) const {
        return (cell.width_chars > 0 ? cell.width_chars : fallback) * metrics.char_width;
    }

    Host& host;
    HWND hwnd = nullptr;
    std::string name;
    int id = 0;
};

class Win32Label : public Control<Label> {
public:
    Win32Label(Host& host, const Cell& cell, std::string_view text)
        : Control(host, cell, std::string(text), L"STATIC", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, text),
          content(text) {}
    std::string text() const override { return content; }
    layout::Size natural(const Metrics& metrics) const override {
        int width = cell.width_chars > 0 ? cell.width_chars * metrics.char_width
                                         : text_extent(metrics, to_wide(content)).width;
        return {width, metrics.line_height};
    }

private:
    std::string content;
};

DWORD field_style(FieldKind kind) {
    DWORD style = WS_TABSTOP | ES_AUTOHSCROLL;
    if (kind == FieldKind::Masked) style |= ES_PASSWORD;
    if (kind == FieldKind::ReadOnly) style |= ES_READONLY;
    return style;
}


class Win32Field : public Control<Field> {
public:
    Win32Field(Host& host, const Cell& cell, FieldKind kind, std::string_view name)
        : Control(host, cell, std::string(name), L"EDIT", field_style(kind), WS_EX_CLIENTEDGE, "") {
        if (kind == FieldKind::Masked) SendMessageW(hwnd, EM_SETPASSWORDCHAR, L'*', 0);
        centre_edit_text(hwnd);
    }
    std::string text() const override { return to_utf8(window_text()); }
    void set_text(std::string_view text) override { SetWindowTextW(hwnd, to_wide(text).c_str()); }
    layout::Size natural(const Metrics& metrics) const override {
        return {chars_or(metrics, DEFAULT_FIELD_CHARS) + metrics.scale(8), metrics.line_height + metrics.scale(8)};
    }
    // The text's band is worked out anew for a new size or font.
    void place(const layout::Rect& rect, const Metrics&) override {
        SetWindowPos(hwnd, nullptr, rect.x, rect.y, rect.width, rect.height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
};

class Win32Combo : public Control<ComboBox> {
public:
    Win32Combo(Host& host, const Cell& cell, std::string_view name)
        : Control(host, cell, std::string(name), L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, "") {}
    void set_items(const std::vector<std::string>& items) override {
        SendMessageW(hwnd, CB_RESETCONTENT, 0, 0);
        for (const auto& item : items)
            SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(to_wide(item).c_str()));
        entries = items;
    }
    std::vector<std::string> items() const override { return entries; }
    int selected_index() const override {
        LRESULT index = SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
        return index == CB_ERR ? -1 : static_cast<int>(index);
    }
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the callback stays for the user's picks.
    void select(int index) override { SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
    void on_selected(Callback call) override { callback = std::move(call); }
    void command(WORD code) override {
        if (code == CBN_SELCHANGE) run_guarded(callback);
    }
    layout::Size natural(const Metrics& metrics) const override {
        return {chars_or(metrics, DEFAULT_FIELD_CHARS) + metrics.scale(24), metrics.line_height + metrics.scale(8)};
    }
    // The window of a drop-down list also covers its opened list.
    void place(const layout::Rect& rect, const Metrics& metrics) override {
        fit_combo_closed_height(hwnd, rect.height);
        SetWindowPos(hwnd, nullptr, rect.x, rect.y, rect.width, rect.height + metrics.scale(COMBO_LIST_HEIGHT),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    std::vector<std::string> entries;
    Callback callback;
};

class Win32Check : public Control<CheckBox> {
public:
    Win32Check(Host& host, const Cell& cell, std::string_view text)
        : Control(host, cell, std::string(text), L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, text), caption(text) {}
    bool checked() const override { return SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void set_checked(bool checked) override {
        SendMessageW(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    void on_toggled(Callback call) override { callback = std::move(call); }
    void command(WORD code) override {
        if (code == BN_CLICKED) run_guarded(callback);
    }
    layout::Size natural(const Metrics& metrics) const override {
        int box = GetSystemMetricsForDpi(SM_CXMENUCHECK, metrics.dpi);
        return {text_extent(metrics, to_wide(caption)).width + box + metrics.scale(8),
                std::max(metrics.line_height, box) + metrics.scale(4)};
    }

private:
    std::string caption;
    Callback callback;
};

class Win32Button : public Control<Button> {
public:
    Win32Button(Host& host, const Cell& cell, std::string_view text)
        : Control(host, cell, std::string(text), L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, text), caption(text) {}
    std::string text() const override { return caption; }
    void on_press(Callback call) override { callback = std::move(call); }
    void command(WORD code) override {
        if (code == BN_CLICKED) run_guarded(callback);
    }
    // As tall as a field, as Windows' own dialogs have them, so a row of both is even.
    layout::Size natural(const Metrics& metrics) const override {
        int width = std::max(text_extent(metrics, to_wide(caption)).width + metrics.scale(24), metrics.scale(72));
        return {width, metrics.line_height + metrics.scale(8)};
    }

private:
    std::string caption;
    Callback callback;
};

// A read-only multi-line edit still asks for Tab and Enter; giving them up lets Tab
// leave the log box like any other control.
LRESULT CALLBACK log_box_keys(HWND hwnd, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR) {
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &log_box_keys, id);
    LRESULT result = DefSubclassProc(hwnd, message, w, l);
    if (message == WM_GETDLGCODE) result &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_HASSETSEL);
    return result;
}

std::wstring to_crlf(std::string_view text) {
    std::wstring wide = to_wide(text);
    std::wstring out;
    out.reserve(wide.size());
    for (wchar_t c : wide) {
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

class Win32TextBox : public Control<TextBox> {
public:
    Win32TextBox(Host& host, const Cell& cell, int lines, std::string_view name)
        : Control(host, cell, std::string(name), L"EDIT",
                  WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, WS_EX_CLIENTEDGE, ""),
          lines(lines) {
        SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);
        SetWindowSubclass(hwnd, &log_box_keys, 1, 0);
    }
    ~Win32TextBox() override {
        if (brush) DeleteObject(brush);
    }
    std::string text() const override {
        std::string text = to_utf8(window_text());
        std::string out;
        for (char c : text)
            if (c != '\r') out += c;
        return out;
    }
    void append(std::string_view text) override {
        std::wstring wide = to_crlf(text);
        int end = GetWindowTextLengthW(hwnd);
        SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
        SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    void scroll_to_end() override {
        int end = GetWindowTextLengthW(hwnd);
        SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
        SendMessageW(hwnd, EM_SCROLLCARET, 0, 0);
    }
    void set_read_only(bool read_only) override { SendMessageW(hwnd, EM_SETREADONLY, read_only, 0); }
    bool read_only() const override { return (GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY) != 0; }
    void set_background(std::string_view colour) override {
        unsigned value = std::stoul(std::string(colour.substr(colour.starts_with('#') ? 1 : 0)), nullptr, 16);
        background = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
        if (brush) DeleteObject(brush);
        brush = CreateSolidBrush(background);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    HBRUSH colour(HDC dc) override {
        if (!brush) return nullptr;
        SetBkColor(dc, background);
        return brush;
    }
    layout::Size natural(const Metrics& metrics) const override {
        return {metrics.scale(120), lines * metrics.line_height + metrics.scale(8)};
    }

private:
    int lines;
    COLORREF background = RGB(255, 255, 255);
    HBRUSH brush = nullptr;
};

template <class Interface, class Concrete, class... Arguments>
Made<Interface> made(Host& host, const Cell& cell, Arguments&&... arguments) {
    auto node = std::make_unique<Concrete>(host, cell, std::forward<Arguments>(arguments)...);
    Interface& widget = *node;
    return {std::move(node), widget};
}

}  // namespace

Made<Label> make_label(Host& host, const Cell& cell, std::string_view text) {
    return made<Label, Win32Label>(host, cell, text);
}
Made<Field> make_field(Host& host, const Cell& cell, FieldKind kind, std::string_view name) {
    return made<Field, Win32Field>(host, cell, kind, name);
}
Made<ComboBox> make_combo_box(Host& host, const Cell& cell, std::string_view name) {
    return made<ComboBox, Win32Combo>(host, cell, name);
}
Made<CheckBox> make_check_box(Host& host, const Cell& cell, std::string_view text) {
    return made<CheckBox, Win32Check>(host, cell, text);
}
Made<Button> make_button(Host& host, const Cell& cell, std::string_view text) {
    return made<Button, Win32Button>(host, cell, text);
}
Made<TextBox> make_text_box(Host& host, const Cell& cell, int lines, std::string_view name) {
    return made<TextBox, Win32TextBox>(host, cell, lines, name);
}

}  // namespace gui::win32
