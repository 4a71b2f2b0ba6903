#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/windows_error.h"

namespace platform {
namespace {

std::string error_text(DWORD code) { return windows_error_text(code); }

}  // namespace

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

void replace_file_atomically(const std::filesystem::path& file, std::string_view content) {
    const auto fail = [&](const std::string& step, DWORD error) {
        throw std::runtime_error("cannot write " + path_to_utf8(file) + ": " + step + ": " + error_text(error));
    };
    auto temporary = file;
    temporary += L".tmp";
    HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("create temporary file", GetLastError());
    DWORD written = 0;
    bool ok = content.empty() || (WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                                  written == content.size());
    DWORD error = GetLastError();
    ok = ok && FlushFileBuffers(h);
    if (!ok) error = GetLastError();
    CloseHandle(h);
    if (!ok) {
        DeleteFileW(temporary.c_str());
        fail("write", error);
    }
    if (!MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        DeleteFileW(temporary.c_str());
        fail("replace", error);
    }
}

}  // namespace platform
