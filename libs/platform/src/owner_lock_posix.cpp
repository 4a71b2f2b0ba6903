#include "platform/owner_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

constexpr mode_t NEW_FILE_MODE = 0600;

[[noreturn]] void fail(const std::filesystem::path& file, const char* step, int error) {
    throw std::runtime_error(std::string(step) + " " + file.string() + ": " + std::strerror(error));
}

// The descriptor still names the plain file at this path (nobody removed or replaced it).
bool still_at(int fd, const std::filesystem::path& file) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::lstat(file.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

std::optional<OwnerLock> OwnerLock::create(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, NEW_FILE_MODE);
    if (fd < 0) {
        if (errno == EEXIST) return std::nullopt;
        fail(file, "create", errno);
    }
    // Between the creation and the lock a cleaner may have taken the file for abandoned
    // and removed it; then this one is no longer at its name.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !still_at(fd, file)) {
        ::close(fd);
        return std::nullopt;
    }
    return OwnerLock(file, fd);
}

void OwnerLock::write(std::string_view bytes) {
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(file_, "write", errno);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OwnerLock::flush_to_disk() {
    if (::fsync(static_cast<int>(handle_)) != 0) fail(file_, "flush", errno);
}

void OwnerLock::rename_to(const std::filesystem::path& target) {
    if (::rename(file_.c_str(), target.c_str()) != 0) fail(file_, "replace", errno);
    file_ = target;
}

// Closing the descriptor lets go of the lock too.
void OwnerLock::close_handle(std::intptr_t handle) { ::close(static_cast<int>(handle)); }

bool remove_if_abandoned(const std::filesystem::path& file, const std::function<void()>& remove) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_at(fd, file);
    if (abandoned) remove();
    ::close(fd);
    return abandoned;
}

}  // namespace platform
