// The tray icon on Windows: a hidden window on the tray's own thread owns the
// notification-area icon and runs the message loop that serves it.
//
// The window is a hidden top-level window rather than a message-only one, because only
// top-level windows receive the "TaskbarCreated" broadcast that tells us Explorer has
// restarted and the icon must be added again.
#include "tray/tray_icon.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

#include "menu_items.h"
#include "platform/system_error.h"
#include "platform/text.h"

namespace tray {
namespace {

constexpr UINT NOTIFY_MESSAGE = WM_APP + 1;  // the icon's mouse events
constexpr UINT ICON_ID = 1;
constexpr UINT FIRST_COMMAND = 1;            // menu item i has command FIRST_COMMAND + i
constexpr int WHITE_ICON_SIZE = 64;
constexpr auto START_LIMIT = std::chrono::seconds(5);
constexpr wchar_t WINDOW_CLASS[] = L"TrayIconWindow";

std::string failed_step_text(const char* step) {
    const DWORD error = GetLastError();
    return std::string(step) + " failed: " + platform::system_error_text({static_cast<int>(error), std::system_category()}) +
           " (" + std::to_string(error) + ")";
}

HICON white_icon() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = WHITE_ICON_SIZE;
    info.bmiHeader.biHeight = -WHITE_ICON_SIZE;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!color) return nullptr;
    std::fill_n(static_cast<std::uint32_t*>(pixels), WHITE_ICON_SIZE * WHITE_ICON_SIZE, 0xFFFFFFFFu);
    HBITMAP mask = CreateBitmap(WHITE_ICON_SIZE, WHITE_ICON_SIZE, 1, 1, nullptr);
    ICONINFO parts{TRUE, 0, 0, mask, color};
    HICON icon = mask ? CreateIconIndirect(&parts) : nullptr;
    DeleteObject(color);
    if (mask) DeleteObject(mask);
    return icon;
}

HICON load_icon(const std::filesystem::path& file) {
    std::error_code error;
    if (!file.empty() && std::filesystem::is_regular_file(file, error)) {
        HANDLE loaded = LoadImageW(nullptr, file.c_str(), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                   GetSystemMetrics(SM_CYSMICON), LR_LOADFROMFILE);
        if (loaded) return static_cast<HICON>(loaded);
    }
    return white_icon();
}

// Everything the tray thread and the stopping thread share.
struct TrayState {
    TrayIconOptions options;
    HWND window = nullptr;
    HICON icon = nullptr;
    UINT taskbar_created = 0;
    std::mutex lock;  // orders adding (tray thread) against removing (stop); guards the notice and the menu
    bool is_stopped = false;
    std::atomic<bool> shown{false};  // the notification area took the icon
    Action notice_click;  // what clicking the latest balloon does

    NOTIFYICONDATAW icon_data() const {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = ICON_ID;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = NOTIFY_MESSAGE;
        data.hIcon = icon;
        std::wstring tip = platform::to_wide(options.title);
        tip.resize(std::min<std::size_t>(tip.size(), std::size(data.szTip) - 1));
        std::copy(tip.begin(), tip.end(), data.szTip);
        return data;
    }

    // Also when Explorer is not up yet (at logon): "TaskbarCreated" adds it later.
    void add_icon() {
        std::lock_guard hold(lock);
        if (is_stopped) return;
        NOTIFYICONDATAW data = icon_data();
        // "TaskbarCreated" also comes while the icon is still there (a change of scaling).
        bool added = Shell_NotifyIconW(NIM_ADD, &data) || Shell_NotifyIconW(NIM_MODIFY, &data);
        if (shown.exchange(added) != added && options.on_usable_change)
            options.post([change = options.on_usable_change, added] { change(added); });
    }

    void remove_icon() {
        std::lock_guard hold(lock);
        if (is_stopped) return;
        is_stopped = true;
        shown = false;
        NOTIFYICONDATAW data = icon_data();
        Shell_NotifyIconW(NIM_DELETE, &data);
    }

    void show_notice(const std::string& title, const std::string& text, Action on_click) {
        std::lock_guard hold(lock);
        if (is_stopped) return;
        notice_click = std::move(on_click);
        NOTIFYICONDATAW data = icon_data();
        data.uFlags = NIF_INFO;
        data.dwInfoFlags = NIIF_INFO;
        std::wstring wide_title = platform::to_wide(title), wide_text = platform::to_wide(text);
        wide_title.resize(std::min<std::size_t>(wide_title.size(), std::size(data.szInfoTitle) - 1));
        wide_text.resize(std::min<std::size_t>(wide_text.size(), std::size(data.szInfo) - 1));
        std::copy(wide_title.begin(), wide_title.end(), data.szInfoTitle);
        std::copy(wide_text.begin(), wide_text.end(), data.szInfo);
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }

    void notice_clicked() {
        Action click;
        {
            std::lock_guard hold(lock);
            click = notice_click;
        }
        if (click) options.post(click);
    }

    // GUI thread; the tray thread reads the menu only under the lock.
    void add_menu_item(std::size_t position, MenuItem item) {
        std::lock_guard hold(lock);
        put_menu_item(options.menu, position, std::move(item));
    }

    void remove_menu_item(const std::string& text) {
        std::lock_guard hold(lock);
        take_menu_item(options.menu, text);
    }

    void show_menu() {
        std::vector<MenuItem> items;
        {
            std::lock_guard hold(lock);
            items = options.menu;
        }
        HMENU menu = CreatePopupMenu();
        if (!menu) return;
        for (std::size_t i = 0; i < items.size(); ++i)
            AppendMenuW(menu, MF_STRING, FIRST_COMMAND + i, platform::to_wide(items[i].text).c_str());
        POINT at{};
        GetCursorPos(&at);
        // Without the foreground the menu would not close when the user clicks elsewhere;
        // the empty message afterwards lets it close properly (the documented pairing).
        SetForegroundWindow(window);
        UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
        PostMessageW(window, WM_NULL, 0, 0);
        DestroyMenu(menu);
        if (chosen >= FIRST_COMMAND && chosen - FIRST_COMMAND < items.size())
            options.post(items[chosen - FIRST_COMMAND].action);
    }
};

LRESULT CALLBACK tray_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<TrayState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state) {
        if (message == NOTIFY_MESSAGE) {
            UINT event = LOWORD(lparam);
            if (event == WM_RBUTTONUP || event == WM_LBUTTONUP || event == WM_CONTEXTMENU) state->show_menu();
            if (event == NIN_BALLOONUSERCLICK) state->notice_clicked();
            return 0;
        }
        if (message == state->taskbar_created && message != 0) {
            state->add_icon();
            return 0;
        }
        if (message == WM_DESTROY) {
            PostQuitMessage(0);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void register_window_class() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = tray_window_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = WINDOW_CLASS;
        RegisterClassExW(&window_class);
    });
}

// The tray thread: makes the window and the icon, reports that (or why not) to the
// starting thread, then serves the icon until it is stopped.
void run_tray_thread(std::shared_ptr<TrayState> state, std::promise<void> started) {
    register_window_class();
    state->taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    state->window = CreateWindowExW(0, WINDOW_CLASS, platform::to_wide(state->options.identifier).c_str(),
                                    WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                                    state.get());
    if (!state->window) {
        started.set_exception(std::make_exception_ptr(
            TrayUnavailable("tray icon \"" + state->options.identifier + "\": " + failed_step_text("CreateWindowExW"))));
        return;
    }
    // Tavro may run elevated (the installer starts it); Explorer's broadcast would then
    // be filtered out and the icon never come back after an Explorer restart.
    ChangeWindowMessageFilterEx(state->window, state->taskbar_created, MSGFLT_ALLOW, nullptr);
    state->add_icon();
    started.set_value();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (state->icon) DestroyIcon(state->icon);
}

class WinTrayIcon : public TrayIcon {
public:
    explicit WinTrayIcon(std::shared_ptr<TrayState> state) : state(std::move(state)) {}
    ~WinTrayIcon() override { stop(); }

    void stop() override {
        // Removed from here at once, so the icon is gone even when the process ends
        // right after; the tray thread then closes its window and ends.
        state->remove_icon();
        if (state->window) PostMessageW(state->window, WM_CLOSE, 0, 0);
    }

    bool stopped() const override {
        std::lock_guard hold(state->lock);
        return state->is_stopped;
    }

    bool usable() const override { return state->shown; }

    void add_menu_item(std::size_t position, MenuItem item) override {
        state->add_menu_item(position, std::move(item));
    }
    void remove_menu_item(const std::string& text) override { state->remove_menu_item(text); }

    // Shell_NotifyIconW may be called from any thread.
    void notify(const std::string& title, const std::string& text, Action on_click) override {
        state->show_notice(title, text, std::move(on_click));
    }

private:
    std::shared_ptr<TrayState> state;
};

}  // namespace

std::shared_ptr<TrayIcon> make_native_tray_icon(TrayIconOptions options) {
    auto state = std::make_shared<TrayState>();
    state->options = std::move(options);
    state->icon = load_icon(state->options.image_file);
    std::promise<void> started;
    auto ready = started.get_future();
    std::thread(run_tray_thread, state, std::move(started)).detach();
    if (ready.wait_for(START_LIMIT) != std::future_status::ready)
        throw TrayUnavailable("tray icon \"" + state->options.identifier + "\": its thread did not start within 5 s");
    ready.get();
    return std::make_shared<WinTrayIcon>(state);
}

}  // namespace tray
