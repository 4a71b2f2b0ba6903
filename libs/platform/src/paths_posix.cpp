#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void replace_file_atomically(const std::filesystem::path& file, std::string_view content) {
    const auto fail = [&](const std::string& step, int error) {
        throw std::runtime_error("cannot write " + file.string() + ": " + step + ": " + std::strerror(error));
    };
    auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::string temporary = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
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
    ::fchmod(fd, 0644);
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
