#include "system_program.h"

#include <windows.h>

#include <stdexcept>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace setup {

std::string system_program(const char* path_in_system_folder) {
    wchar_t folder[MAX_PATH + 1];
    UINT n = GetSystemDirectoryW(folder, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) {
        throw std::runtime_error(std::string("시스템 폴더를 찾을 수 없습니다: ") + platform::last_system_error_text());
    }
    return platform::path_to_utf8(std::filesystem::path(folder) / platform::utf8_to_path(path_in_system_folder));
}

}  // namespace setup
