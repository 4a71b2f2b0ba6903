#include "installation_folder.h"

#include <windows.h>

#include <system_error>

#include "install_layout.h"
#include "platform/paths.h"

namespace uninstaller {
namespace {

// The absolute, long-name form without a trailing separator, for comparing two
// spellings of one folder (8.3 names, "..", a final backslash).
std::wstring normalized(const std::filesystem::path& folder) {
    std::wstring text = folder.wstring();
    DWORD n = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (n > 0) {
        std::wstring full(n, L'\0');
        n = GetFullPathNameW(text.c_str(), n, full.data(), nullptr);
        if (n > 0 && n < full.size()) text = full.substr(0, n);
    }
    n = GetLongPathNameW(text.c_str(), nullptr, 0);
    if (n > 0) {
        std::wstring long_name(n, L'\0');
        n = GetLongPathNameW(text.c_str(), long_name.data(), n);
        if (n > 0 && n < long_name.size()) text = long_name.substr(0, n);
    }
    while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
    return text;
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto x = normalized(a);
    auto y = normalized(b);
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

bool is_installation_folder(const std::filesystem::path& folder, const std::optional<std::string>& recorded_location,
                            const std::filesystem::path& default_install_dir) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(folder / setup::APP_FILE_NAME, error)) return false;
    if (recorded_location && !recorded_location->empty() &&
        same_folder(folder, platform::utf8_to_path(*recorded_location))) {
        return true;
    }
    return same_folder(folder, default_install_dir);
}

}  // namespace uninstaller
