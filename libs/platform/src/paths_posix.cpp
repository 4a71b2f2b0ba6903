#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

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

namespace {

// A new file is for its owner alone: it may hold a password.
constexpr mode_t NEW_FILE_MODE = 0600;
// mkstemp replaces the six X of the template with letters and digits.
constexpr std::size_t TEMPORARY_SUFFIX_LENGTH = 6;

bool is_temporary_name(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + TEMPORARY_SUFFIX_LENGTH || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Temporary files of earlier replacements that were cut short (a crash, a power cut).
// Only names of exactly our pattern go; a failure to list or remove is no error.
void remove_stale_temporaries(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_temporary_name(name, prefix) && !it->is_directory(ec)) ::unlink(it->path().c_str());
    }
}

}  // namespace

void replace_file_atomically(const std::filesystem::path& file, std::string_view content) {
    const auto fail = [&](const std::string& step, int error) {
        throw std::runtime_error("cannot write " + file.string() + ": " + step + ": " + std::strerror(error));
    };
    auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const std::string prefix = "." + file.filename().string() + ".";
    remove_stale_temporaries(folder, prefix);
    // The replacement keeps the old file's permissions.
    struct stat old_file {};
    const mode_t mode = ::stat(file.c_str(), &old_file) == 0 ? (old_file.st_mode & 07777) : NEW_FILE_MODE;
    std::string temporary = (folder / (prefix + "XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) fail("create temporary file", errno);
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            fail("write", e);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    ::fchmod(fd, mode);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(temporary.c_str());
        fail("flush", e);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int e = errno;
        ::unlink(temporary.c_str());
        fail("replace", e);
    }
}

}  // namespace platform
