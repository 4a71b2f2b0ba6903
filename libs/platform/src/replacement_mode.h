#pragma once
// What a file's replacement takes over from the file it replaces. Twins: _posix / _win.

#include <filesystem>

namespace platform::detail {

// POSIX: the old file's mode (a file made new stays private to its owner). Windows:
// nothing; the replacement has its folder's inherited ACL, as a new file there does.
void give_replacement_the_mode_of(const std::filesystem::path& file, const std::filesystem::path& replacement);

}  // namespace platform::detail
