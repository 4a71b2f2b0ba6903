#pragma once
// The receive folder's own checks at a start, with paths of any length on Windows.

#include <filesystem>
#include <string>
#include <system_error>

namespace ftp {

// Whether there is a folder at the path (a link to one counts).
bool is_folder(const std::filesystem::path& path);

// Makes the folder and every missing folder above it; an error only when one could not
// be made (a file in the way is found by is_folder afterwards).
std::error_code create_folders(const std::filesystem::path& folder);

// Whether a new file can be made in the folder: makes a new file of a name of its own,
// `probe_name` and a random tag ("<probe_name>-0123456789abcdef"), without following a
// link, and removes it at once. Whatever else is in the folder is left alone.
bool folder_takes_files(const std::filesystem::path& folder, const std::string& probe_name);

}  // namespace ftp
