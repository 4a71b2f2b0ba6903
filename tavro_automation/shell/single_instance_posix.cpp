#include "single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <algorithm>
#include <cstring>

// The lock is a name in the abstract Unix socket namespace: machine-wide, no file to
// leave behind or to lock others out with permissions, and the kernel drops it when the
// process ends however it ends. The descriptor is never closed (like the mutex handle
// on Windows) and not inherited by the programs Tavro starts.
bool claim_instance_lock(const std::string& lock_name) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays NUL: that makes the name abstract.
    std::size_t length = std::min(lock_name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, lock_name.data(), length);
    auto address_length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), address_length) == 0) return true;
    int error = errno;
    ::close(fd);
    return error != EADDRINUSE;
}

void allow_foreground_activation() {}
