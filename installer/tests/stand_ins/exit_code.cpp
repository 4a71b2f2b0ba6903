// Runs a program to its end and prints its exit code whole: Wine hands a Windows
// program's exit code to Unix as its low 8 bits only (1603 arrives as 67).
#include <string>

#include "platform/process.h"
#include "stand_in_log.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    auto args = stand_in::arguments(argc, argv);
    const std::string program = args.front();
    args.erase(args.begin());
    std::wstring command_line = platform::to_wide(platform::windows_command_line(program, args));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return 3;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    stand_in::write(STD_OUTPUT_HANDLE, std::to_string(code) + "\n");
    return 0;
}
