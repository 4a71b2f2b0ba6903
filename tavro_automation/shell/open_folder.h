#pragma once

#include <filesystem>

// Opens the folder in the desktop's file manager (Windows: Explorer; Linux: xdg-open)
// without waiting for it. Silently does nothing when that cannot be started.
void open_folder_in_file_manager(const std::filesystem::path& folder);
