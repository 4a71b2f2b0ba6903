#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "local_files.h"

namespace ftp {

std::optional<std::filesystem::path> real_path(const std::filesystem::path& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::filesystem::path(resolved.get());
}

bool entry_exists(const std::filesystem::path& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool remove_entry(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::remove(path, ec);
}

bool make_folder(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::create_directory(path, ec);
}

bool rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

// Linux takes every byte but '/' and NUL, which never reach a name here.
std::optional<std::string> local_name_problem(std::string_view) {
    return std::nullopt;
}

}  // namespace ftp
