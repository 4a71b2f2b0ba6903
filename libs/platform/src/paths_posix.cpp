#include <cstdlib>

#include "platform/paths.h"

namespace platform {

std::filesystem::path program_folder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::optional<std::string> environment_variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

std::string path_to_utf8(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path utf8_to_path(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

}  // namespace platform
