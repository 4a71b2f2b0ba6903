#include "desktop_path.h"

#include "known_folders.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "system_program.h"
#include "text_trim.h"

namespace installer {

DesktopPath desktop_path() {
    auto result = platform::run_process(setup::system_program(setup::POWERSHELL),
                                        {"-NoProfile", "-Command", "[Environment]::GetFolderPath('Desktop')"});
    const bool failed = !result.started || result.exit_code != 0;
    // The exit status does not decide the folder: only a printed one counts.
    auto reported =
        result.started ? trim_white_space(platform::code_page_to_utf8(result.output, platform::ANSI_CODE_PAGE).value_or(""))
                       : std::string();
    if (!reported.empty()) return {platform::utf8_to_path(reported), failed};
    return {setup::known_desktop_folder(), failed};
}

}  // namespace installer
