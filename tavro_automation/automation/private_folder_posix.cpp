// POSIX: the folder is held open, and every folder and file inside is made relative to
// it without following links, so nothing can be redirected between the check and the use.
#include "automation/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/paths.h"

namespace fs = std::filesystem;

struct PrivateFolder::Handle {
    int fd = -1;
    ~Handle() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error(what + " " + platform::path_to_utf8(path) + ": " + std::strerror(error));
}

// The folder, opened without following a link in its place.
int open_folder(int at, const char* name, const fs::path& shown) {
    const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat status {};
        if (::fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
            throw std::runtime_error("a link stands where the report folder goes: " + platform::path_to_utf8(shown));
        fail("cannot open", shown, errno);
    }
    return fd;
}

}  // namespace

PrivateFolder::PrivateFolder() = default;
PrivateFolder::~PrivateFolder() = default;
PrivateFolder::PrivateFolder(PrivateFolder&&) noexcept = default;
PrivateFolder& PrivateFolder::operator=(PrivateFolder&&) noexcept = default;

PrivateFolder PrivateFolder::open_or_make(const fs::path& path) {
    std::error_code ignored;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot make", path, errno);
    PrivateFolder folder;
    folder.path_ = path;
    folder.handle_ = std::make_unique<Handle>();
    folder.handle_->fd = open_folder(AT_FDCWD, path.c_str(), path);
    return folder;
}

bool PrivateFolder::make_new_folder(const std::string& name, PrivateFolder& made) const {
    const fs::path path = path_ / platform::utf8_to_path(name);
    if (::mkdirat(handle_->fd, name.c_str(), 0700) != 0) {
        if (errno == EEXIST) return false;
        fail("cannot make", path, errno);
    }
    made.path_ = path;
    made.handle_ = std::make_unique<Handle>();
    made.handle_->fd = open_folder(handle_->fd, name.c_str(), path);
    return true;
}

void PrivateFolder::write_new_file(const std::string& name, const std::string& content) const {
    const fs::path path = path_ / platform::utf8_to_path(name);
    const int fd = ::openat(handle_->fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot write", path, errno);
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            ::close(fd);
            fail("cannot write", path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) fail("cannot write", path, errno);
}
