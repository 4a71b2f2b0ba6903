// Children start clean: a signal this program ignores or blocks for itself (SIGPIPE, for
// its sockets) is at its default in every program it starts.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "testing/poll_until.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"

namespace {

using namespace std::chrono_literals;

// The "SigIgn" or "SigBlk" mask of a copy of /proc/<pid>/status.
unsigned long long signal_mask(const std::string& status, const std::string& field) {
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    }
    return ~0ULL;
}

// What /proc/self/status said in a child started the given way, SIGPIPE ignored and
// blocked in the starter meanwhile.
std::string child_status(bool waited_for) {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
    sigset_t pipe_signal, previous_mask;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous_mask);
    const auto written = testing_support::unique_temporary_path("tavro-child-status");
    std::string status;
    if (waited_for) {
        platform::ProcessOptions options;
        options.time_limit = testing_support::scaled(20s);
        platform::run_process(TEST_CHILD_PATH, {"copy", "/proc/self/status", written.string()}, options);
    } else {
        platform::start_process(TEST_CHILD_PATH, {"copy", "/proc/self/status", written.string()});
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);
    // Whole once its last line is there.
    testing_support::poll_until(
        [&] {
            std::ifstream in(written);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find("nonvoluntary_ctxt_switches:") == std::string::npos || !text.str().ends_with("\n")) return false;
            status = text.str();
            return true;
        },
        20s);
    std::filesystem::remove(written);
    return status;
}

TEST(ProcessPosix, ChildrenHaveSigpipeAtItsDefault) {
    const unsigned long long pipe_bit = 1ULL << (SIGPIPE - 1);
    for (bool waited_for : {true, false}) {
        const std::string how = waited_for ? "run_process" : "start_process";
        const std::string status = child_status(waited_for);
        ASSERT_FALSE(status.empty()) << how << ": the child wrote nothing";
        EXPECT_EQ(0u, signal_mask(status, "SigIgn") & pipe_bit) << how;
        EXPECT_EQ(0u, signal_mask(status, "SigBlk") & pipe_bit) << how;
    }
}

}  // namespace
