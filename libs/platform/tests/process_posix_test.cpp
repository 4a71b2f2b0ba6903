// Children start clean: a signal this program ignores or blocks for itself (SIGPIPE, for
// its sockets) is at its default in every program it starts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "testing/pipe_signal_posix.h"
#include "testing/poll_until.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"

namespace {

using namespace std::chrono_literals;

// What /proc/self/status said in a child started the given way, SIGPIPE ignored and
// blocked in the starter meanwhile.
std::string child_status(bool waited_for) {
    const auto written = testing_support::unique_temporary_path("tavro-child-status");
    std::string status;
    testing_support::PipeSignalIgnoredAndBlocked as_the_program_holds_it;
    if (waited_for) {
        platform::ProcessOptions options;
        options.time_limit = testing_support::scaled(20s);
        platform::run_process(TEST_CHILD_PATH, {"copy", "/proc/self/status", written.string()}, options);
    } else {
        platform::start_process(TEST_CHILD_PATH, {"copy", "/proc/self/status", written.string()});
    }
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
    for (bool waited_for : {true, false}) {
        const std::string how = waited_for ? "run_process" : "start_process";
        const std::string status = child_status(waited_for);
        ASSERT_FALSE(status.empty()) << how << ": the child wrote nothing";
        EXPECT_TRUE(testing_support::pipe_signal_at_default(status)) << how << "\n" << status;
    }
}

}  // namespace
