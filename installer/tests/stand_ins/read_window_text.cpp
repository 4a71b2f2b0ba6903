// Prints the texts of the static controls of the top-level window with the given title
// (the message of a message box, say) as a JSON array.
#include <windows.h>

#include "stand_in_log.h"

namespace {

BOOL CALLBACK collect(HWND child, LPARAM texts) {
    wchar_t class_name[64] = L"";
    GetClassNameW(child, class_name, 64);
    if (lstrcmpiW(class_name, L"Static") != 0) return TRUE;
    wchar_t text[8192] = L"";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(child, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &ignored);
    if (text[0]) reinterpret_cast<nlohmann::json*>(texts)->push_back(platform::to_utf8(text));
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    HWND window = FindWindowW(nullptr, argv[1]);
    if (!window) return 1;
    nlohmann::json texts = nlohmann::json::array();
    EnumChildWindows(window, collect, reinterpret_cast<LPARAM>(&texts));
    stand_in::write(STD_OUTPUT_HANDLE, texts.dump() + "\n");
    return 0;
}
