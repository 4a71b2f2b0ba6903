// The Windows launch adds its own arguments to those it is given.

#include <gtest/gtest.h>

#include "browser_process.h"
#include "connection.h"
#include "platform/paths.h"
#include "profile_folder.h"
#include "testing/time_scale.h"

using namespace browser::detail;
using namespace std::chrono_literals;

TEST(LaunchOnWindows, BrowserIsToldToKeepTheRightsItWasStartedWithAndGetsItsPipeHandles) {
    ProfileFolder scratch;
    SpawnedBrowser spawned =
        spawn_browser(platform::program_folder() / "browser_standin.exe", {"--remote-debugging-pipe"}, scratch.path());
    Connection connection(std::move(spawned.transport));
    std::vector<std::string> seen = connection.call("StandIn.arguments", json::object(), "", Clock::now() + testing_support::scaled(10s))["arguments"];
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ("--remote-debugging-pipe", seen[0]);
    // Started by an elevated Tavro, Edge would otherwise start itself again unelevated
    // and end the first process, and with it the pipe.
    EXPECT_EQ("--do-not-de-elevate", seen[1]);
    EXPECT_EQ(0u, seen[2].rfind("--remote-debugging-io-pipes=", 0)) << seen[2];
    connection.call("Browser.close", json::object(), "", Clock::now() + testing_support::scaled(10s));
    EXPECT_TRUE(spawned.process->wait_for_exit(testing_support::scaled(10s)));
    connection.join_reader();
}
