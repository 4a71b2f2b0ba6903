#include <windows.h>

#include <cstdlib>

#include "platform/paths.h"
#include "platform/text.h"

namespace platform {

std::filesystem::path program_folder() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::filesystem::current_path();
        if (n < buffer.size()) {
            buffer.resize(n);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> environment_variable(std::string_view name) {
    // _wgetenv tells a variable set to "" from an absent one.
    const wchar_t* value = _wgetenv(to_wide(name).c_str());
    if (!value) return std::nullopt;
    return to_utf8(value);
}

std::string path_to_utf8(const std::filesystem::path& path) { return to_utf8(path.native()); }

std::filesystem::path utf8_to_path(std::string_view utf8) { return std::filesystem::path(to_wide(utf8)); }

}  // namespace platform
