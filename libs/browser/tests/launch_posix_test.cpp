// The browser starts clean: signals this program ignores or blocks for itself are not
// the browser's.

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "browser_process.h"
#include "profile_folder.h"
#include "testing/time_scale.h"

using namespace browser::detail;
using namespace std::chrono_literals;

namespace {

// The "SigIgn" or "SigBlk" mask of a copy of /proc/<pid>/status.
unsigned long long signal_mask(const std::string& status, const std::string& field) {
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return ~0ULL;
}

}  // namespace

TEST(LaunchPosix, BrowserHasSigpipeAtItsDefault) {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
    sigset_t pipe_signal, previous_mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_mask);

    ProfileFolder scratch;
    const auto seen = scratch.path() / "status";
    SpawnedBrowser spawned = spawn_browser("/bin/sh", {"-c", "cat /proc/self/status > '" + seen.string() + "'"},
                                           scratch.path());
    EXPECT_TRUE(spawned.process->wait_for_exit(testing_support::scaled(20s)));
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);

    std::ifstream in(seen);
    std::stringstream status;
    status << in.rdbuf();
    const unsigned long long pipe_bit = 1ULL << (SIGPIPE - 1);
    EXPECT_EQ(0u, signal_mask(status.str(), "SigIgn") & pipe_bit) << status.str();
    EXPECT_EQ(0u, signal_mask(status.str(), "SigBlk") & pipe_bit) << status.str();
}
