#pragma once

#include <filesystem>

namespace setup {

// The user's Desktop known folder, as the shell reports it; it may be redirected
// (OneDrive, a roaming profile) away from USERPROFILE\Desktop. Only when the shell
// cannot tell, USERPROFILE\Desktop.
// Throws std::runtime_error when neither is known, rather than give a relative path.
std::filesystem::path known_desktop_folder();

}  // namespace setup
