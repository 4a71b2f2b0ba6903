#include "shortcut_locations.h"

#include <windows.h>

#include <stdexcept>

#include "install_layout.h"
#include "known_folders.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "uninstall_key.h"

namespace setup {

std::filesystem::path own_startup_shortcut() {
    auto app_data = platform::environment_variable("APPDATA");
    if (!app_data || app_data->empty()) throw std::runtime_error("APPDATA 환경 변수가 설정되어 있지 않습니다.");
    return platform::utf8_to_path(*app_data) / STARTUP_FOLDER_IN_APPDATA / SHORTCUT_FILE_NAME;
}

ShortcutLocations own_shortcuts() {
    // The desktop first: without APPDATA nothing is found and so nothing deleted.
    auto desktop = known_desktop_folder() / SHORTCUT_FILE_NAME;
    return {desktop, own_startup_shortcut()};
}

ShortcutLocations all_users_shortcuts() {
    return {all_users_desktop_folder() / SHORTCUT_FILE_NAME, all_users_startup_folder() / SHORTCUT_FILE_NAME};
}

std::vector<std::filesystem::path> recorded_shortcuts() {
    std::vector<std::filesystem::path> links;
    for (const char* name : {DESKTOP_SHORTCUT_VALUE, STARTUP_SHORTCUT_VALUE}) {
        auto value = recorded_value(name);
        if (!value) continue;
        auto link = platform::utf8_to_path(*value);
        const std::wstring file_name = link.filename().wstring();
        const std::wstring expected = platform::utf8_to_path(SHORTCUT_FILE_NAME).wstring();
        if (link.is_absolute() && CompareStringOrdinal(file_name.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL) {
            links.push_back(link);
        }
    }
    return links;
}

bool delete_shortcut_if_present(const std::filesystem::path& file) {
    if (DeleteFileW(file.c_str())) return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
    throw std::runtime_error("'" + platform::path_to_utf8(file) + "' 파일을 지울 수 없습니다: " + platform::system_error_text({static_cast<int>(error), std::system_category()}));
}

}  // namespace setup
