#pragma once
// The one way a test reads a whole file: its bytes as they are, empty when the file is
// missing or cannot be read (also a /proc file whose process ended while it was read).

#include <filesystem>
#include <string>

namespace testing_support {

std::string file_text(const std::filesystem::path& file);

}  // namespace testing_support
