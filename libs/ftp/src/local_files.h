#pragma once
// The few questions about the local file system that differ between platforms.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ftp {

// The final path of an existing object with every link, junction and "..". resolved;
// empty when it does not exist or cannot be followed (a dangling link).
std::optional<std::filesystem::path> real_path(const std::filesystem::path& path);

// Whether there is a directory entry of this name, a dangling link included.
bool entry_exists(const std::filesystem::path& path);

// Removes a file, or a folder that is empty; false when nothing was removed.
bool remove_entry(const std::filesystem::path& path);

// Makes one folder; false when it could not be made or is there already.
bool make_folder(const std::filesystem::path& path);

// Moves the entry to the new path, replacing a file there; false when it did not move.
bool rename_entry(const std::filesystem::path& from, const std::filesystem::path& to);

// Why this system would not store a file under this name as given; empty when fine.
std::optional<std::string> local_name_problem(std::string_view name);

}  // namespace ftp
