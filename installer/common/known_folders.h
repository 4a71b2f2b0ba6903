#pragma once
// The shell's folders that the setup programs put shortcuts into.

#include <filesystem>

namespace setup {

// The user's Desktop known folder, as the shell reports it; it may be redirected
// (OneDrive, a roaming profile) away from USERPROFILE\Desktop. Only when the shell
// cannot tell, USERPROFILE\Desktop.
// Throws std::runtime_error when neither is known, rather than give a relative path.
std::filesystem::path known_desktop_folder();

// The desktop every user of the PC sees besides their own (FOLDERID_PublicDesktop), and
// the Startup folder run at every user's logon (FOLDERID_CommonStartup).
// Throws std::runtime_error naming the folder when the shell does not know it.
std::filesystem::path all_users_desktop_folder();
std::filesystem::path all_users_startup_folder();

}  // namespace setup
