#pragma once

#include <filesystem>

namespace installer {

struct DesktopPath {
    std::filesystem::path folder;
    // PowerShell could not be started or failed: policy may block it, so the shortcuts
    // are then made without it.
    bool powershell_failed = false;
};

// The current user's desktop folder as Windows reports it: first PowerShell's
// [Environment]::GetFolderPath('Desktop'); when that prints nothing (it failed, or
// could not be started), the shell's Desktop known folder; when the shell cannot tell,
// USERPROFILE\Desktop. All of them follow a redirected desktop but the last.
// Throws std::runtime_error when none is known.
DesktopPath desktop_path();

}  // namespace installer
