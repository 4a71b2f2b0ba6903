// The Win32 backend's main window: the host of the layout tree (win32_layout_tree.h),
// its size, visibility and keyboard handling.
#include "win32_layout_tree.h"  // <windows.h> before every other Windows header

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

// The metrics of the form's font at a DPI.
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

// --- the main window --------------------------------------------------------------

constexpr DWORD MAIN_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD MAIN_EXTENDED_STYLE = WS_EX_CONTROLPARENT;

class MainWindow : public Window, public Host {
public:
    MainWindow(Toolkit& owner, const ButtonLabels& labels) : owner(owner), labels(labels), root_grid(*this, Cell{}) {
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
        show_message_box(hwnd, kind, title, text, labels);
    }
    bool ask_yes_no(std::string_view title, std::string_view text) override {
        return ask_question(hwnd, title, text, labels);
    }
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
    const ButtonLabels labels;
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

std::unique_ptr<Window> make_main_window(Toolkit& toolkit, const ButtonLabels& labels) {
    return std::make_unique<MainWindow>(toolkit, labels);
}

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

