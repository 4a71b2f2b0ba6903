#include <windows.h>
#include <shellapi.h>

#include "platform/text.h"
#include "shell/entry/entry_point.h"

void report_start_failure(const std::string& text) {
    MessageBoxW(nullptr, platform::to_wide(text).c_str(), L"Tavro", MB_OK | MB_ICONERROR);
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) arguments.push_back(platform::to_utf8(wide[i]));
    if (wide) LocalFree(wide);
    return tavro_main(arguments);
}
