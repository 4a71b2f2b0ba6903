// The window smoke test's eye inside Wine, for Tavro's main window with the given title:
//   window_probe repaint TITLE   makes the window and every control paint anew, as the
//                                system does after the window was covered (Wine keeps its
//                                own copy of a window's pixels, so an X expose does not)
//   window_probe layout TITLE    prints the DPI and client size, then every control:
//                                "control ID CLASS VISIBLE LEFT TOP RIGHT BOTTOM TEXT"
//                                in client coordinates, in the order of their ids
// Exit status 1 when no such window is shown.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text.h"

namespace {

struct Control {
    int id;
    std::string class_name;
    bool visible;
    RECT rect;
    std::string text;
};

BOOL CALLBACK collect(HWND child, LPARAM list) {
    auto& controls = *reinterpret_cast<std::vector<Control>*>(list);
    HWND top = GetAncestor(child, GA_ROOT);
    wchar_t class_name[64] = L"";
    GetClassNameW(child, class_name, 64);
    wchar_t text[1024] = L"";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &ignored);
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&rect), 2);
    // A drop-down list's window rectangle is its closed part.
    controls.push_back({GetDlgCtrlID(child), platform::to_utf8(class_name), IsWindowVisible(child) != FALSE, rect,
                        platform::to_utf8(text)});
    return TRUE;
}

void print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::wstring command = argv[1];
    // By class too: the tray icon's hidden window carries the same title.
    HWND window = FindWindowW(L"TavroMainWindow", argv[2]);
    if (!window || !IsWindowVisible(window)) return 1;
    if (command == L"repaint") {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        return 0;
    }
    if (command != L"layout") return 2;
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    RECT client{};
    GetClientRect(window, &client);
    print("window " + std::to_string(GetDpiForWindow(window)) + " " + std::to_string(client.right) + " " +
          std::to_string(client.bottom));
    std::vector<Control> controls;
    EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&controls));
    std::sort(controls.begin(), controls.end(), [](const Control& a, const Control& b) { return a.id < b.id; });
    for (const auto& c : controls) {
        std::string text = c.text;
        std::replace(text.begin(), text.end(), '\n', ' ');
        print("control " + std::to_string(c.id) + " " + c.class_name + " " + (c.visible ? "1" : "0") + " " +
              std::to_string(c.rect.left) + " " + std::to_string(c.rect.top) + " " + std::to_string(c.rect.right) +
              " " + std::to_string(c.rect.bottom) + " " + text);
    }
    return 0;
}
