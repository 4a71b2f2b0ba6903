#include "process_liveness.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace browser::detail {

int current_process_id() { return static_cast<int>(::getpid()); }

bool process_is_running(int pid) {
    if (pid <= 0) return true;  // never a process that can have gone: treat as alive
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace browser::detail
