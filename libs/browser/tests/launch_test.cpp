// Launch plumbing with a stand-in browser: the pipe on descriptors 3 and 4 (on Windows
// through the C runtime's inherited-handle block), the command line, the profile's life.

#include <gtest/gtest.h>

#include <cstdlib>

#include "browser/browser.h"
#include "browser_process.h"
#include "connection.h"
#include "platform/paths.h"
#include "profile_folder.h"
#include "testing/time_scale.h"

using namespace browser::detail;
using namespace std::chrono_literals;

namespace {

std::filesystem::path standin() {
    auto folder = platform::program_folder();
    for (const char* name : {"browser_standin.exe", "browser_standin"})
        if (std::filesystem::exists(folder / name)) return folder / name;
    return folder / "browser_standin";
}

}  // namespace

TEST(Launch, PipeReachesTheBrowserAndItsCommandLineAsGiven) {
    ProfileFolder scratch;
    const std::vector<std::string> arguments = {"--user-data-dir=C:\\Users\\김철수\\프로필", "--remote-debugging-pipe",
                                                "with space", "quote\"inside"};
    SpawnedBrowser spawned = spawn_browser(standin(), arguments, scratch.path());
    Connection connection(std::move(spawned.transport));
    json reply = connection.call("StandIn.arguments", json::object(), "", Clock::now() + testing_support::scaled(10s));
    std::vector<std::string> seen = reply["arguments"];
    // On Windows the launch adds arguments of its own after these (launch_win_test.cpp).
    if (seen.size() > arguments.size()) seen.resize(arguments.size());
    EXPECT_EQ(arguments, seen);
    connection.call("Browser.close", json::object(), "", Clock::now() + testing_support::scaled(10s));
    EXPECT_TRUE(spawned.process->wait_for_exit(testing_support::scaled(10s)));
    EXPECT_EQ("exited with status 0", spawned.process->exit_description());
    connection.join_reader();
    EXPECT_TRUE(connection.closed());
}

static void set_variable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    ::setenv(name, value, 1);
#endif
}

TEST(Launch, BrowserInheritsTheEnvironmentLessTheRemovedVariables) {
    set_variable("TAVRO_TEST_SECRET_ONE", "one-7391");
    set_variable("TAVRO_TEST_SECRET_TWO", "two-7391");
    set_variable("TAVRO_TEST_KEPT", "kept");
    ProfileFolder scratch;
    SpawnedBrowser spawned =
        spawn_browser(standin(), {}, scratch.path(), {"TAVRO_TEST_SECRET_ONE", "TAVRO_TEST_SECRET_TWO"});
    Connection connection(std::move(spawned.transport));
    auto variable = [&](const char* name) {
        return connection.call("StandIn.variable", {{"name", name}}, "", Clock::now() + testing_support::scaled(10s))["value"];
    };
    EXPECT_EQ(json(nullptr), variable("TAVRO_TEST_SECRET_ONE"));
    EXPECT_EQ(json(nullptr), variable("TAVRO_TEST_SECRET_TWO"));
    EXPECT_EQ(json("kept"), variable("TAVRO_TEST_KEPT"));
    connection.call("Browser.close", json::object(), "", Clock::now() + testing_support::scaled(10s));
    EXPECT_TRUE(spawned.process->wait_for_exit(testing_support::scaled(10s)));
    connection.join_reader();
}

TEST(Launch, FacilityStartsAndClosesTheBrowserAndRemovesItsProfile) {
    auto facility = browser::Facility::start();
    browser::LaunchOptions options;
    options.executable = standin();
    auto browser = facility.launch(options);
    EXPECT_EQ("StandIn/1.0", browser.version());
    EXPECT_TRUE(browser.is_connected());
    browser.close();
    EXPECT_FALSE(browser.is_connected());
    facility.stop();
    // The stand-in has no contexts: the error is the browser's own, with the action in front.
    auto again = facility.launch(options);
    try {
        again.new_context();
        FAIL() << "no error";
    } catch (const browser::Error& e) {
        EXPECT_STREQ("new context failed: Target.createBrowserContext: 'Target.createBrowserContext' wasn't found",
                     e.what());
    }
    facility.stop();
    EXPECT_FALSE(again.is_connected());
}
