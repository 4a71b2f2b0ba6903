#include "browser_search.h"

#include <windows.h>

#include "platform/paths.h"
#include "platform/text.h"

namespace browser::detail {

namespace {

std::optional<std::string> app_path_value(HKEY root, const std::string& executable) {
    std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + platform::to_wide(executable);
    wchar_t buffer[2048];
    DWORD size = sizeof buffer;
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return platform::to_utf8(buffer);
}

}  // namespace

BrowserSearch search_installed_browser(const std::string& channel) {
    BrowserSearch search;
    std::vector<std::string> registered;
    std::string executable = windows_app_path_name(channel);
    if (!executable.empty()) {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            if (auto value = app_path_value(root, executable)) registered.push_back(*value);
        search.tried.push_back("App Paths\\" + executable);
    }
    auto candidates = windows_browser_candidates(channel, registered, [](const std::string& name) {
        return platform::environment_variable(name);
    });
    for (const auto& candidate : candidates) {
        search.tried.push_back(candidate);
        std::error_code error;
        auto path = platform::utf8_to_path(candidate);
        if (std::filesystem::is_regular_file(path, error)) {
            search.found = path;
            break;
        }
    }
    return search;
}

}  // namespace browser::detail
