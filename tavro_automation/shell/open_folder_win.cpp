#include "shell/open_folder.h"

#include <windows.h>
#include <shellapi.h>

void open_folder_in_file_manager(const std::filesystem::path& folder) {
    // "explore" opens the folder itself in Explorer, never a program of that name.
    ShellExecuteW(nullptr, L"explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
