#pragma once
// A shortcut file (.lnk) saved through the shell's own link object (IShellLinkW), for a
// PC where PowerShell cannot run.

#include <filesystem>
#include <string>

namespace installer {

// Saves the shortcut `path` that starts `target` with `arguments` in `working_folder`,
// with the icon `icon`,0. Throws std::runtime_error naming the shortcut and the reason.
void save_shell_link(const std::filesystem::path& path, const std::filesystem::path& target,
                     const std::string& arguments, const std::filesystem::path& working_folder,
                     const std::filesystem::path& icon);

}  // namespace installer
