#pragma once
// The Windows tools the setup programs start, always by their full path in the system
// folder. The setup programs run elevated, and Windows looks for a bare program name in
// the program's own folder and in the working folder before System32: a netsh.exe left
// in a Downloads folder beside installer.exe would run with administrator rights.

#include <string>

namespace setup {

// Paths below the system folder.
constexpr const char* POWERSHELL = "WindowsPowerShell\\v1.0\\powershell.exe";
constexpr const char* NETSH = "netsh.exe";
constexpr const char* TASKKILL = "taskkill.exe";
constexpr const char* CMD = "cmd.exe";
constexpr const char* PING = "PING.EXE";

// The full path (UTF-8) of a program below the system folder (GetSystemDirectoryW).
// Throws std::runtime_error when the system folder cannot be found.
std::string system_program(const char* path_in_system_folder);

}  // namespace setup
