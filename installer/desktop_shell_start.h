#pragma once

#include <filesystem>

namespace installer {

// Starts `program` (no arguments, in `working_folder`) through the desktop shell, so it
// runs with the shell's own token: at the desktop user's level, not elevated like the
// installer. Returns false when any step of the way fails (no shell running, say); the
// caller then starts the program itself. Windows starts it asynchronously: true means
// the shell took the request.
bool start_through_desktop_shell(const std::filesystem::path& program, const std::filesystem::path& working_folder);

}  // namespace installer
