#pragma once

#include <filesystem>
#include <string>

namespace uninstaller {

// Starts "cmd /s /c "<command>"" with no window and does not wait for it; cmd from the
// system folder.
//
// cmd reads its command line by rules of its own, not those of the C runtime, so the
// usual argument quoting (platform::start_process) would put backslashes before the
// command's own double quotes. Here the command text reaches cmd exactly as written.
// Throws std::runtime_error when cmd cannot be started.
void start_command_processor(const std::string& command, const std::filesystem::path& working_folder);

}  // namespace uninstaller
