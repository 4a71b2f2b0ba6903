#pragma once

#include <chrono>
#include <filesystem>

namespace installer {

// Waits until `file` may be overwritten: it is not there, or no process holds it open or
// runs it any more (a Tavro.exe just force-ended takes a moment to let go of its file).
// Returns when that is so or `limit` has passed; the copy that follows reports a file
// that is still held.
void wait_until_replaceable(const std::filesystem::path& file, std::chrono::milliseconds limit);

}  // namespace installer
