#pragma once

#include <filesystem>

namespace installer {

// The current user's desktop folder as Windows reports it (PowerShell's
// [Environment]::GetFolderPath('Desktop'), which follows a redirected desktop); when
// PowerShell prints nothing, USERPROFILE\Desktop.
// Throws std::runtime_error when PowerShell cannot be started, or when the fallback is
// needed and USERPROFILE is not set.
std::filesystem::path desktop_path();

}  // namespace installer
