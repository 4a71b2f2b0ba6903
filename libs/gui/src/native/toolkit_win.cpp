// The Win32 backend's toolkit: the message loop, and posting and timers through a
// message-only window of the GUI thread.
#include "win32_backend.h"  // <windows.h> before every other Windows header

#include <commctrl.h>
#include <objbase.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>


namespace gui::win32 {

void run_guarded(const Callback& call) {
    try {
        if (call) call();
    } catch (...) {
    }
}

layout::Size text_extent(const Metrics& metrics, std::wstring_view text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, metrics.font);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return {static_cast<int>(size.cx), std::max(static_cast<int>(size.cy), metrics.line_height)};
}

namespace {

constexpr UINT RUN_POSTED_CALLS = WM_APP + 1;
constexpr wchar_t MESSAGE_WINDOW_CLASS[] = L"TavroToolkitMessages";

}  // namespace

class Win32Toolkit : public Toolkit {
public:
    explicit Win32Toolkit(ButtonLabels labels) : labels(std::move(labels)), gui_thread(GetCurrentThreadId()) {
        // The manifest asks for this too; programs without one (the tests) get it here.
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        // The folder chooser is a COM object that wants a single-threaded apartment.
        com_ready = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);

        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof(window_class);
        window_class.lpfnWndProc = &Win32Toolkit::message_procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = MESSAGE_WINDOW_CLASS;
        RegisterClassExW(&window_class);
        message_window = CreateWindowExW(0, MESSAGE_WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         GetModuleHandleW(nullptr), this);
        if (!message_window)
            throw std::runtime_error("the toolkit's message window could not be created (error " +
                                     std::to_string(GetLastError()) + ")");
    }

    ~Win32Toolkit() override {
        windows.clear();
        if (message_window) DestroyWindow(message_window);
        if (com_ready) CoUninitialize();
    }

    Window& create_window() override {
        windows.push_back(make_main_window(*this, labels));
        return *windows.back();
    }

    void run() override {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (handle_form_keys(message)) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void post(Callback call) override {
        {
            std::lock_guard<std::mutex> hold(lock);
            posted.push_back(std::move(call));
        }
        PostMessageW(message_window, RUN_POSTED_CALLS, 0, 0);
    }

    void after(std::chrono::milliseconds delay, Callback call) override {
        if (delay.count() <= 0) return post(std::move(call));
        // A timer belongs to the thread that sets it, so other threads hand it over.
        if (GetCurrentThreadId() != gui_thread) {
            post([this, delay, call = std::move(call)]() mutable { set_timer(delay, std::move(call)); });
            return;
        }
        set_timer(delay, std::move(call));
    }

private:
    void set_timer(std::chrono::milliseconds delay, Callback call) {
        UINT_PTR id = next_timer++;
        timers[id] = std::move(call);
        SetTimer(message_window, id, static_cast<UINT>(delay.count()), nullptr);
    }

    void run_posted() {
        std::vector<Callback> calls;
        {
            std::lock_guard<std::mutex> hold(lock);
            calls.swap(posted);
        }
        for (const auto& call : calls) run_guarded(call);
    }

    void run_timer(UINT_PTR id) {
        KillTimer(message_window, id);
        auto found = timers.find(id);
        if (found == timers.end()) return;
        Callback call = std::move(found->second);
        timers.erase(found);
        run_guarded(call);
    }

    static LRESULT CALLBACK message_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Toolkit*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == RUN_POSTED_CALLS) {
            self->run_posted();
            return 0;
        }
        if (self && message == WM_TIMER) {
            self->run_timer(w);
            return 0;
        }
        return DefWindowProcW(window, message, w, l);
    }

    const ButtonLabels labels;
    const DWORD gui_thread;
    bool com_ready = false;
    HWND message_window = nullptr;
    std::mutex lock;
    std::vector<Callback> posted;
    std::map<UINT_PTR, Callback> timers;
    UINT_PTR next_timer = 1;
    std::vector<std::unique_ptr<Window>> windows;
};

}  // namespace gui::win32

namespace gui {

std::unique_ptr<Toolkit> make_native_toolkit(ButtonLabels labels) {
    return std::make_unique<win32::Win32Toolkit>(std::move(labels));
}

}  // namespace gui
