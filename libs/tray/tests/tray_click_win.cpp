// tray-click.exe: drives another process's tray icon the way a user does, for process
// tests under Wine. The icon is found by its identifier (its window's title).
//   tray-click <identifier> present     exit 0 when the icon is in the notification area
//   tray-click <identifier> choose <n>  opens the icon's menu and chooses item n (1, 2, ...)
// Exit 1 when the icon or its window is not there, 2 on wrong arguments.
#include <windows.h>
#include <shellapi.h>

#include <string>

constexpr UINT NOTIFY_MESSAGE = WM_APP + 1;  // as the icon's window expects it
constexpr UINT ICON_ID = 1;

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    HWND window = FindWindowW(L"TrayIconWindow", argv[1]);
    if (!window) return 1;
    std::wstring command = argv[2];
    if (command == L"present") {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uID = ICON_ID;
        data.uFlags = NIF_TIP;
        wcscpy(data.szTip, argv[1]);
        return Shell_NotifyIconW(NIM_MODIFY, &data) ? 0 : 1;
    }
    if (command == L"choose" && argc == 4) {
        int position = _wtoi(argv[3]);
        if (position < 1) return 2;
        PostMessageW(window, NOTIFY_MESSAGE, ICON_ID, WM_RBUTTONUP);
        for (int i = 0; i < position; ++i) PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
        return 0;
    }
    return 2;
}
