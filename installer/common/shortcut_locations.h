#pragma once
// The two places of Tavro's shortcuts (desktop and logon Startup folder), for the user
// who installs interactively or for every user of the PC after a silent install. One
// install keeps one set: each kind removes the other's, and the uninstaller both.

#include <filesystem>
#include <vector>

namespace setup {

struct ShortcutLocations {
    std::filesystem::path desktop;
    std::filesystem::path startup;
};

// APPDATA's Startup folder joined with Tavro.lnk: the installing user's logon shortcut.
// Throws std::runtime_error when APPDATA is not set.
std::filesystem::path own_startup_shortcut();

// The running account's own: its Desktop known folder and APPDATA's Startup folder.
// Throws std::runtime_error when APPDATA is not set (rather than give a path relative to
// the working folder) or no desktop folder is known.
ShortcutLocations own_shortcuts();

// The Public Desktop's and the all-users Startup folder's. Throws std::runtime_error
// when the shell does not know them.
ShortcutLocations all_users_shortcuts();

// The shortcuts the last install recorded in the uninstall entry; only files named
// Tavro.lnk are taken, so a damaged value cannot have another file deleted.
std::vector<std::filesystem::path> recorded_shortcuts();

// A shortcut that is not there is skipped (false); one that is there but stays is a
// failure (std::runtime_error naming the file and the reason).
bool delete_shortcut_if_present(const std::filesystem::path& file);

}  // namespace setup
