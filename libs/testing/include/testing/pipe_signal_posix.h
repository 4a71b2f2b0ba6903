#pragma once
// For tests of how children start (Linux): SIGPIPE as the program holds it, and the
// signal masks a child reports in its /proc/<pid>/status.

#include <csignal>
#include <sstream>
#include <string>

namespace testing_support {

// While it lives, SIGPIPE is ignored in the process (as the program's sockets want it)
// and blocked in the calling thread.
class PipeSignalIgnoredAndBlocked {
public:
    PipeSignalIgnoredAndBlocked() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous);
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_mask);
    }
    ~PipeSignalIgnoredAndBlocked() {
        ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
        ::sigaction(SIGPIPE, &previous, nullptr);
    }
    PipeSignalIgnoredAndBlocked(const PipeSignalIgnoredAndBlocked&) = delete;
    PipeSignalIgnoredAndBlocked& operator=(const PipeSignalIgnoredAndBlocked&) = delete;

private:
    struct sigaction previous {};
    sigset_t previous_mask{};
};

// The mask of a field ("SigIgn", "SigBlk") of a copy of /proc/<pid>/status; all bits
// set when the field is missing, so that a test never passes on an empty text.
inline unsigned long long signal_mask(const std::string& status, const std::string& field) {
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return ~0ULL;
}

// Whether SIGPIPE is at its default in the status: neither ignored nor blocked.
inline bool pipe_signal_at_default(const std::string& status) {
    const unsigned long long pipe_bit = 1ULL << (SIGPIPE - 1);
    return (signal_mask(status, "SigIgn") & pipe_bit) == 0 && (signal_mask(status, "SigBlk") & pipe_bit) == 0;
}

}  // namespace testing_support
