// The browser starts clean: signals this program ignores or blocks for itself are not
// the browser's.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "browser_process.h"
#include "profile_folder.h"
#include "testing/pipe_signal_posix.h"
#include "testing/time_scale.h"

using namespace browser::detail;
using namespace std::chrono_literals;

TEST(LaunchPosix, BrowserHasSigpipeAtItsDefault) {
    ProfileFolder scratch;
    const auto seen = scratch.path() / "status";
    {
        testing_support::PipeSignalIgnoredAndBlocked as_the_program_holds_it;
        SpawnedBrowser spawned = spawn_browser("/bin/sh", {"-c", "cat /proc/self/status > '" + seen.string() + "'"},
                                               scratch.path());
        EXPECT_TRUE(spawned.process->wait_for_exit(testing_support::scaled(20s)));
    }
    std::ifstream in(seen);
    std::stringstream status;
    status << in.rdbuf();
    EXPECT_TRUE(testing_support::pipe_signal_at_default(status.str())) << status.str();
}
