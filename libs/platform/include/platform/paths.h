#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folder that holds the running program's own executable.
std::filesystem::path program_folder();

// The variable's value, or empty when it is not set (a variable set to "" is present).
std::optional<std::string> environment_variable(std::string_view name);

// UTF-8 text of a path, and a path from UTF-8 text (wide on Windows).
std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path utf8_to_path(std::string_view utf8);

// Replaces the file's content in one step: a temporary file in the same folder is
// written, flushed and renamed over the old one, so a crash or a full disk never
// leaves a half-written file. Throws std::runtime_error with the path and the reason.
// The temporary file (".{name}.XXXXXX") is held with an owner lock while it is written;
// those that earlier, interrupted replacements left in the folder are removed first,
// never one whose writer still runs. POSIX: the new content keeps the old file's mode;
// a file made new gets 0600. Windows: the file takes its folder's inherited ACL.
void replace_file_atomically(const std::filesystem::path& file, std::string_view content);

}  // namespace platform
