// Prints what a shortcut file holds, read back through the shell's own IShellLinkW, as
// one JSON object: target, arguments, working_directory, icon_location, icon_index.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "stand_in_log.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    int status = 4;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link))) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(argv[1], STGM_READ))) {
        wchar_t target[MAX_PATH] = L"", arguments[4096] = L"", folder[MAX_PATH] = L"", icon[MAX_PATH] = L"";
        int icon_index = -1;
        link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
        link->GetArguments(arguments, 4096);
        link->GetWorkingDirectory(folder, MAX_PATH);
        link->GetIconLocation(icon, MAX_PATH, &icon_index);
        nlohmann::json out = {
            {"target", platform::to_utf8(target)},
            {"arguments", platform::to_utf8(arguments)},
            {"working_directory", platform::to_utf8(folder)},
            {"icon_location", platform::to_utf8(icon)},
            {"icon_index", icon_index},
        };
        stand_in::write(STD_OUTPUT_HANDLE, out.dump() + "\n");
        status = 0;
    }
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return status;
}
