#include <pthread.h>
#include <signal.h>

#include "interrupt_wait.h"

namespace {
sigset_t interrupt_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}
}  // namespace

// Blocked in this thread and so in every thread started later; sigwait takes them.
void block_interrupts() {
    sigset_t set = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void wait_for_interrupt() {
    sigset_t set = interrupt_signals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
}
