#pragma once
// POSIX: a file descriptor's owner (unique_handle.h).

#include <unistd.h>

#include "platform/unique_handle.h"

namespace platform {

struct FdTraits {
    using Value = int;
    static int invalid() noexcept { return -1; }
    static bool valid(int fd) noexcept { return fd >= 0; }
    static void close(int fd) noexcept { ::close(fd); }
};
using UniqueFd = UniqueHandle<FdTraits>;

}  // namespace platform
