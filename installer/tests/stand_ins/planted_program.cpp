// A program planted under a system tool's name (netsh.exe, powershell.exe, taskkill.exe,
// cmd.exe) in a folder that Windows searches before System32 for a bare name: the setup
// programs' own folder and their working folder. Records that it ran, and where from.
#include "stand_in_log.h"

int wmain(int, wchar_t**) {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    stand_in::record("planted", {platform::to_utf8(path)});
    return 0;
}
