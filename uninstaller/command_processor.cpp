#include "command_processor.h"

#include <windows.h>

#include <stdexcept>

#include "platform/system_error.h"
#include "platform/text.h"
#include "system_program.h"

namespace uninstaller {

void start_command_processor(const std::string& command, const std::filesystem::path& working_folder) {
    std::wstring program = platform::to_wide(setup::system_program(setup::CMD));
    // /s: cmd takes off the first and the last double quote and runs what is between as
    // it stands, so a command that starts with a quoted path keeps all its own quotes.
    std::wstring command_line = L"\"" + program + L"\" /s /c \"" + platform::to_wide(command) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        working_folder.empty() ? nullptr : working_folder.c_str(), &startup, &process)) {
        throw std::runtime_error("cmd를 시작할 수 없습니다: " + platform::last_system_error_text());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace uninstaller
