#pragma once
// Windows: paths of any length. A path given to the system with the "\\?\" prefix is
// taken as it is, up to 32,767 characters, whatever MAX_PATH and the system's long-path
// setting say; without it a receive folder deep enough leaves scans it cannot name.

#include <filesystem>

namespace ftp {

// The absolute, normalised form of the path with the "\\?\" (or "\\?\UNC\") prefix;
// a path that has it already is returned as it is.
std::filesystem::path long_path(const std::filesystem::path& path);

// The path without that prefix, for messages.
std::filesystem::path short_form(const std::filesystem::path& path);

}  // namespace ftp
