#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "file.h"

namespace ftp {

namespace {
constexpr std::intptr_t CLOSED = -1;
}

File::File(const std::filesystem::path& path, Mode mode) {
    int flags = O_CLOEXEC | O_NOFOLLOW;
    switch (mode) {
        case Mode::READ: flags |= O_RDONLY; break;
        case Mode::WRITE_TRUNCATE: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        // Not O_APPEND: splice() cannot write to such files; we seek to the end instead.
        case Mode::WRITE_APPEND: flags |= O_WRONLY | O_CREAT; break;
        case Mode::WRITE_NEW: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    }
    // O_NONBLOCK: opening a FIFO without a reader would stop the whole loop.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0644);
    if (fd < 0) throw std::system_error(errno, std::system_category(), "opening " + path.string());
    struct stat st {};
    int status = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        throw std::system_error(EINVAL, std::system_category(), "opening " + path.string() + ": no regular file");
    }
    if (mode == Mode::WRITE_APPEND && ::lseek(fd, 0, SEEK_END) < 0) {
        int e = errno;
        ::close(fd);
        throw std::system_error(e, std::system_category(), "seeking to the end of " + path.string());
    }
    handle = fd;
}

File::~File() { close(); }

File::File(File&& other) noexcept : handle(other.handle) { other.handle = CLOSED; }

void File::close() {
    if (handle != CLOSED) ::close(static_cast<int>(handle));
    handle = CLOSED;
}

void File::write_all(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(static_cast<int>(handle), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::system_category(), "writing the file");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

File File::duplicate() const {
    int fd = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::system_category(), "duplicating the file");
    return File(fd);
}

std::uint64_t File::size() const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle), &st) != 0) throw std::system_error(errno, std::system_category(), "reading the file's size");
    return static_cast<std::uint64_t>(st.st_size);
}

std::size_t File::read(char* data, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(static_cast<int>(handle), data, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) throw std::system_error(errno, std::system_category(), "reading the file");
    }
}

}  // namespace ftp
