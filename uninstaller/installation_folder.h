#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace uninstaller {

// Whether `folder` is an installation of Tavro that may be removed with all it holds:
// it contains Tavro.exe and is the InstallLocation the installer recorded or the
// default install folder. The uninstaller may have been started from anywhere (a
// Downloads folder, say), and removing such a folder would destroy the user's files.
bool is_installation_folder(const std::filesystem::path& folder, const std::optional<std::string>& recorded_location,
                            const std::filesystem::path& default_install_dir);

}  // namespace uninstaller
