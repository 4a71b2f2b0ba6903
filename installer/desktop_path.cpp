#include "desktop_path.h"

#include <stdexcept>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "system_program.h"
#include "text_trim.h"

namespace installer {

std::filesystem::path desktop_path() {
    auto result = platform::run_process(setup::system_program(setup::POWERSHELL),
                                        {"-NoProfile", "-Command", "[Environment]::GetFolderPath('Desktop')"});
    if (!result.started) {
        throw std::runtime_error("바탕화면 폴더를 묻는 PowerShell을 시작할 수 없습니다: " + result.failure);
    }
    // The exit status does not matter: only a printed folder counts.
    auto reported = trim_white_space(platform::code_page_to_utf8(result.output, platform::ANSI_CODE_PAGE).value_or(""));
    if (!reported.empty()) return platform::utf8_to_path(reported);

    auto profile = platform::environment_variable("USERPROFILE");
    if (!profile || profile->empty()) {
        throw std::runtime_error("바탕화면 폴더를 알 수 없습니다: PowerShell이 알려 주지 않았고 USERPROFILE도 설정되어 있지 않습니다.");
    }
    return platform::utf8_to_path(*profile) / "Desktop";
}

}  // namespace installer
