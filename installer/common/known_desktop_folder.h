#pragma once

#include <filesystem>

namespace uninstaller {

// The user's Desktop known folder, where the installer put the desktop shortcut; it may
// be redirected (OneDrive, a roaming profile) away from USERPROFILE\Desktop. Only when
// the shell cannot tell, USERPROFILE\Desktop.
// Throws std::runtime_error when neither is known, rather than give a relative path.
std::filesystem::path desktop_folder();

}  // namespace uninstaller
