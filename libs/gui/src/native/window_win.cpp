// The Win32 backend's main window and controls. Every control is a child of the main
// window, created in the order of the form, which is also the Tab order. Grids are not
// windows: they only compute where their controls go (grid_layout.h).
#include "win32_backend.h"  // <windows.h> before every other Windows header

#include <commctrl.h>
#include <oleacc.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text.h"

namespace gui::win32 {
namespace {

using platform::to_utf8;
using platform::to_wide;

constexpr wchar_t MAIN_WINDOW_CLASS[] = L"TavroMainWindow";
// Below 100 lie IDOK and IDCANCEL, which the dialog manager sends for Enter and Escape.
constexpr int FIRST_CONTROL_ID = 100;
constexpr int COMBO_LIST_HEIGHT = 160;
constexpr int DEFAULT_FIELD_CHARS = 20;

// --- accessible names -------------------------------------------------------------

// The oleacc GUIDs, spelled out so that no import library must provide them.
const GUID ACC_PROP_SERVICES_CLASS = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
const GUID ACC_PROP_SERVICES_INTERFACE = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
const GUID ACC_NAME_PROPERTY = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

// Screen readers read a field's name from the label before it; this states it outright,
// so the name holds whatever the order. Where the service is missing the label serves.
void set_accessible_name(HWND control, const std::string& name) {
    if (name.empty()) return;
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(ACC_PROP_SERVICES_CLASS, nullptr, CLSCTX_INPROC_SERVER, ACC_PROP_SERVICES_INTERFACE,
                                reinterpret_cast<void**>(&services))))
        return;
    std::wstring wide = to_wide(name);
    services->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, ACC_NAME_PROPERTY, wide.c_str());
    services->Release();
}

// --- metrics ----------------------------------------------------------------------

Metrics measure(UINT dpi, HFONT font) {
    Metrics metrics;
    metrics.dpi = dpi;
    metrics.font = font;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW text{};
    GetTextMetricsW(dc, &text);
    SIZE alphabet{0, 0};
    const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, letters, 52, &alphabet);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    metrics.char_width = std::max(1, static_cast<int>((alphabet.cx / 26 + 1) / 2));
    metrics.line_height = std::max(1, static_cast<int>(text.tmHeight));
    return metrics;
}

// --- the tree of placed things ----------------------------------------------------

class Node;

// What a control needs of the window that holds it.
class Host {
public:
    virtual ~Host() = default;
    virtual HWND handle() const = 0;
    virtual const Metrics& metrics() const = 0;
    virtual int register_control(Node* node, HWND control) = 0;
    virtual void relayout() = 0;
    // The widest natural width among the nodes of a width group, hidden ones included,
    // so that a column does not jump when one member is shown or hidden.
    virtual void join_width_group(int group, const Node* node) = 0;
    virtual int width_of_group(int group, const Metrics& metrics) const = 0;
};

class Node {
public:
    Node(Host& host, const Cell& cell) : cell(cell), group_host(host) {
        if (cell.width_group) host.join_width_group(cell.width_group, this);
    }
    virtual ~Node() = default;
    virtual layout::Size natural(const Metrics& metrics) const = 0;
    // The natural size with every hidden part shown (a grid's); a control's is its natural one.
    virtual layout::Size fullest(const Metrics& metrics) const { return natural(metrics); }
    virtual void place(const layout::Rect& rect, const Metrics& metrics) = 0;
    virtual void apply_visibility(bool parent_on_screen) = 0;
    virtual void apply_font(const Metrics&) {}
    virtual void command(WORD) {}
    // The brush for WM_CTLCOLOR*, or nothing for the default look.
    virtual HBRUSH colour(HDC) { return nullptr; }

    layout::Item item(const Metrics& metrics) const {
        Cell scaled = cell;
        scaled.padding = {metrics.scale(cell.padding.left), metrics.scale(cell.padding.top),
                          metrics.scale(cell.padding.right), metrics.scale(cell.padding.bottom)};
        layout::Size size = natural(metrics);
        if (cell.width_group) size.width = group_host.width_of_group(cell.width_group, metrics);
        return {scaled, size, shown};
    }

    const Cell cell;
    bool shown = true;

private:
    Host& group_host;
};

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

// --- single-line text, centred vertically -------------------------------------------
// A single-line edit draws its text at the top of its client area, so a field taller
// than its font shows the text high up. The spare height moves into the non-client
// area, half above and half below, painted in the field's own background.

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

class Win32Field : public Control<Field> {
public:
    Win32Field(Host& host, const Cell& cell, FieldKind kind, std::string_view name)
        : Control(host, cell, std::string(name), L"EDIT", field_style(kind), WS_EX_CLIENTEDGE, "") {
        if (kind == FieldKind::Masked) SendMessageW(hwnd, EM_SETPASSWORDCHAR, L'*', 0);
        SetWindowSubclass(hwnd, &centred_text, 1, 0);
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
        fit_closed_height(rect.height);
        SetWindowPos(hwnd, nullptr, rect.x, rect.y, rect.width, rect.height + metrics.scale(COMBO_LIST_HEIGHT),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    // The closed part is as tall as its selection item and a frame, whatever height the
    // window is given; the item is sized so that it stands as tall as the fields. What
    // the item height leaves out differs between systems, so the frame is measured once
    // from a setting of the current value.
    void fit_closed_height(int height) {
        RECT closed{};
        GetWindowRect(hwnd, &closed);
        if (closed.bottom - closed.top == height) return;
        LRESULT item = SendMessageW(hwnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        if (item == CB_ERR || item <= 0) return;
        SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), item);
        GetWindowRect(hwnd, &closed);
        int frame = (closed.bottom - closed.top) - static_cast<int>(item);
        if (height - frame > 0) SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - frame);
    }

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

class Win32Grid : public Grid, public Node {
public:
    Win32Grid(Host& host, const Cell& cell) : Node(host, cell), host(host) {}

    Label& add_label(const Cell& cell, std::string_view text) override {
        return keep(std::make_unique<Win32Label>(host, cell, text));
    }
    Field& add_field(const Cell& cell, FieldKind kind, std::string_view name) override {
        return keep(std::make_unique<Win32Field>(host, cell, kind, name));
    }
    ComboBox& add_combo_box(const Cell& cell, std::string_view name) override {
        return keep(std::make_unique<Win32Combo>(host, cell, name));
    }
    CheckBox& add_check_box(const Cell& cell, std::string_view text) override {
        return keep(std::make_unique<Win32Check>(host, cell, text));
    }
    Button& add_button(const Cell& cell, std::string_view text) override {
        return keep(std::make_unique<Win32Button>(host, cell, text));
    }
    TextBox& add_text_box(const Cell& cell, int lines, std::string_view name) override {
        return keep(std::make_unique<Win32TextBox>(host, cell, lines, name));
    }
    Grid& add_grid(const Cell& cell) override { return keep(std::make_unique<Win32Grid>(host, cell)); }

    void set_column_stretch(int column, int weight) override {
        weights.columns[column] = weight;
        host.relayout();
    }
    void set_row_stretch(int row, int weight) override {
        weights.rows[row] = weight;
        host.relayout();
    }

    void set_visible(bool visible) override {
        shown = visible;
        host.relayout();
    }
    bool visible() const override { return shown; }
    void set_enabled(bool enabled) override {
        usable = enabled;
        for (auto& child : children)
            if (auto* widget = dynamic_cast<Widget*>(child.get())) widget->set_enabled(enabled);
    }
    bool enabled() const override { return usable; }
    std::string accessible_name() const override { return {}; }

    layout::Size natural(const Metrics& metrics) const override { return layout::natural_size(items(metrics)); }
    layout::Size fullest(const Metrics& metrics) const override {
        std::vector<layout::Item> list = items(metrics);
        for (std::size_t i = 0; i < children.size(); ++i) {
            list[i].visible = true;
            if (!children[i]->cell.width_group) list[i].natural = children[i]->fullest(metrics);
        }
        return layout::natural_size(list);
    }
    void place(const layout::Rect& rect, const Metrics& metrics) override {
        auto rects = layout::arrange(items(metrics), weights, rect);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i]->shown) children[i]->place(rects[i], metrics);
    }
    void apply_visibility(bool parent_on_screen) override {
        for (auto& child : children) child->apply_visibility(parent_on_screen && shown);
    }
    void apply_font(const Metrics& metrics) override {
        for (auto& child : children) child->apply_font(metrics);
    }

private:
    template <class T>
    T& keep(std::unique_ptr<T> made) {
        T& ref = *made;
        children.push_back(std::move(made));
        host.relayout();
        return ref;
    }
    std::vector<layout::Item> items(const Metrics& metrics) const {
        std::vector<layout::Item> list;
        for (const auto& child : children) list.push_back(child->item(metrics));
        return list;
    }

    Host& host;
    std::vector<std::unique_ptr<Node>> children;
    layout::Weights weights;
    bool usable = true;
};

// --- the main window --------------------------------------------------------------

constexpr DWORD MAIN_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD MAIN_EXTENDED_STYLE = WS_EX_CONTROLPARENT;

class MainWindow : public Window, public Host {
public:
    explicit MainWindow(Toolkit& owner) : owner(owner), root_grid(*this, Cell{}) {
        register_class();
        hwnd = CreateWindowExW(MAIN_EXTENDED_STYLE, MAIN_WINDOW_CLASS, L"", MAIN_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        if (!hwnd) throw std::runtime_error("the main window could not be created (error " + std::to_string(GetLastError()) + ")");
        update_metrics(GetDpiForWindow(hwnd));
        ready = true;
    }

    ~MainWindow() override {
        if (!gone && hwnd) DestroyWindow(hwnd);
        if (big_icon) DestroyIcon(big_icon);
        if (small_icon) DestroyIcon(small_icon);
        if (current.font) DeleteObject(current.font);
    }

    // Host
    HWND handle() const override { return hwnd; }
    const Metrics& metrics() const override { return current; }
    int register_control(Node* node, HWND control) override {
        if (control) {
            controls_by_handle[control] = node;
            return 0;
        }
        int id = next_id++;
        controls_by_id[id] = node;
        return id;
    }
    void join_width_group(int group, const Node* node) override { width_groups.emplace(group, node); }
    int width_of_group(int group, const Metrics& metrics) const override {
        int widest = 0;
        auto [first, last] = width_groups.equal_range(group);
        for (auto it = first; it != last; ++it) widest = std::max(widest, it->second->natural(metrics).width);
        return widest;
    }
    void relayout() override {
        if (!ready || gone) return;
        RECT client{};
        GetClientRect(hwnd, &client);
        // Controls move first and are shown at their new places, so none flashes at an old one.
        root_grid.place({0, 0, client.right - client.left, client.bottom - client.top}, current);
        root_grid.apply_visibility(true);
        // A moved or newly shown control does not repaint the place it left, and the window
        // (WS_CLIPCHILDREN) does not paint under its controls: without this the old picture
        // stays (a ghost check box, a half-covered button) until something repaints it all.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }

    // Window
    Toolkit& toolkit() override { return owner; }
    Grid& content() override { return root_grid; }
    void set_title(std::string_view title) override { SetWindowTextW(hwnd, to_wide(title).c_str()); }
    std::string title() const override {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
        return to_utf8(text);
    }
    void set_size(int width, int height) override {
        logical_size = {width, height};
        apply_size();
    }
    bool set_icon(const std::filesystem::path& icon_file) override {
        UINT dpi = current.dpi;
        HICON big = static_cast<HICON>(LoadImageW(nullptr, icon_file.c_str(), IMAGE_ICON,
                                                  GetSystemMetricsForDpi(SM_CXICON, dpi),
                                                  GetSystemMetricsForDpi(SM_CYICON, dpi), LR_LOADFROMFILE));
        if (!big) return false;
        HICON small = static_cast<HICON>(LoadImageW(nullptr, icon_file.c_str(), IMAGE_ICON,
                                                    GetSystemMetricsForDpi(SM_CXSMICON, dpi),
                                                    GetSystemMetricsForDpi(SM_CYSMICON, dpi), LR_LOADFROMFILE));
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        if (small) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
        if (big_icon) DestroyIcon(big_icon);
        if (small_icon) DestroyIcon(small_icon);
        big_icon = big;
        small_icon = small;
        return true;
    }

    void show() override {
        if (gone || IsWindowVisible(hwnd)) return;
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        focus_form();
    }
    void hide() override {
        if (!gone) ShowWindow(hwnd, SW_HIDE);
    }
    bool visible() const override { return !gone && IsWindowVisible(hwnd); }
    void minimize() override {
        if (!gone) ShowWindow(hwnd, SW_MINIMIZE);
    }
    bool minimized() const override { return !gone && IsIconic(hwnd); }
    void present() override {
        if (gone) return;
        ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetForegroundWindow(hwnd);
        focus_form();
    }
    void destroy() override {
        if (!gone) DestroyWindow(hwnd);
    }
    void on_close_request(Callback callback) override { close_callback = std::move(callback); }

    void show_message(MessageKind kind, std::string_view title, std::string_view text) override {
        show_message_box(hwnd, kind, title, text);
    }
    bool ask_yes_no(std::string_view title, std::string_view text) override { return ask_question(hwnd, title, text); }
    std::optional<std::string> choose_folder(std::string_view title, std::string_view start_folder) override {
        return pick_folder(hwnd, title, start_folder);
    }

private:
    static void register_class() {
        static bool registered = false;
        if (registered) return;
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = &MainWindow::procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        window_class.lpszClassName = MAIN_WINDOW_CLASS;
        RegisterClassExW(&window_class);
        registered = true;
    }

    void update_metrics(UINT dpi) {
        HFONT old = current.font;
        current = measure(dpi, make_form_font(dpi));
        root_grid.apply_font(current);
        if (old) DeleteObject(old);
    }

    void apply_size() {
        if (logical_size.first <= 0) return;
        RECT outer{0, 0, current.scale(logical_size.first), current.scale(logical_size.second)};
        AdjustWindowRectExForDpi(&outer, MAIN_STYLE, FALSE, MAIN_EXTENDED_STYLE, current.dpi);
        SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The keyboard focus goes back to the control that had it, else to the first one.
    void focus_form() {
        HWND target = last_focus && IsWindow(last_focus) && IsWindowVisible(last_focus)
                          ? last_focus
                          : GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (target) SetFocus(target);
    }

    LRESULT handle(UINT message, WPARAM w, LPARAM l) {
        switch (message) {
        case WM_SIZE:
            relayout();
            return 0;
        case WM_GETMINMAXINFO: {
            // No smaller than the form with both sub-forms shown: every control stays whole.
            if (!ready) break;
            layout::Size least = root_grid.fullest(current);
            RECT outer{0, 0, least.width, least.height};
            AdjustWindowRectExForDpi(&outer, MAIN_STYLE, FALSE, MAIN_EXTENDED_STYLE, current.dpi);
            auto* limits = reinterpret_cast<MINMAXINFO*>(l);
            limits->ptMinTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
            return 0;
        }
        case WM_COMMAND: {
            auto found = controls_by_id.find(LOWORD(w));
            if (found != controls_by_id.end() && l != 0) found->second->command(HIWORD(w));
            return 0;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT: {
            auto found = controls_by_handle.find(reinterpret_cast<HWND>(l));
            if (found != controls_by_handle.end())
                if (HBRUSH brush = found->second->colour(reinterpret_cast<HDC>(w))) return reinterpret_cast<LRESULT>(brush);
            break;
        }
        case WM_ACTIVATE:
            if (LOWORD(w) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(hwnd, focus)) last_focus = focus;
            } else {
                focus_form();
            }
            return 0;
        case WM_DPICHANGED: {
            update_metrics(HIWORD(w));
            const RECT* suggested = reinterpret_cast<const RECT*>(l);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            relayout();
            return 0;
        }
        case WM_CLOSE:
            run_guarded(close_callback);
            return 0;
        case WM_DESTROY:
            gone = true;
            PostQuitMessage(0);
            return 0;
        }
        return DefWindowProcW(hwnd, message, w, l);
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
            auto* self = static_cast<MainWindow*>(create->lpCreateParams);
            self->hwnd = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self) return DefWindowProcW(window, message, w, l);
        return self->handle(message, w, l);
    }

    Toolkit& owner;
    HWND hwnd = nullptr;
    Metrics current;
    Win32Grid root_grid;
    bool ready = false;
    bool gone = false;
    std::pair<int, int> logical_size{0, 0};
    HICON big_icon = nullptr;
    HICON small_icon = nullptr;
    HWND last_focus = nullptr;
    Callback close_callback;
    std::map<int, Node*> controls_by_id;
    std::map<HWND, Node*> controls_by_handle;
    std::multimap<int, const Node*> width_groups;
    int next_id = FIRST_CONTROL_ID;
};

bool is_main_window(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return lstrcmpW(name, MAIN_WINDOW_CLASS) == 0;
}

}  // namespace

std::unique_ptr<Window> make_main_window(Toolkit& toolkit) { return std::make_unique<MainWindow>(toolkit); }

bool handle_form_keys(MSG& message) {
    if (!message.hwnd) return false;
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    if (!top || !is_main_window(top)) return false;
    // The dialog manager presses a button with Space; Enter presses it too, as on a form.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        HWND focus = GetFocus();
        if (focus && (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            SendMessageW(focus, BM_CLICK, 0, 0);
            return true;
        }
    }
    return IsDialogMessageW(top, &message) != FALSE;
}

}  // namespace gui::win32
