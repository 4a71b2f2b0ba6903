#include <signal.h>

#include "broken_pipe.h"

namespace ftp {

// Only where nobody chose a handler: a program that handles SIGPIPE itself keeps it.
void keep_broken_pipes_from_ending_the_process() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

}  // namespace ftp
