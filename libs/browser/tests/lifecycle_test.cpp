// Launch, navigation, a browser or window that goes away, and what is left afterwards.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "test_site.h"
#include "testing/eventually.h"
#include "testing/missing_tool.h"
#include "testing/processes.h"
#include "testing/refusing_port.h"
#include "testing/temporary_folder.h"

using namespace browser_test;
using browser::Role;
using namespace std::chrono_literals;

namespace {

// Live processes (not zombies waiting for init) in the browser's process group; the
// browser starts one of its own.
long processes_in_group(long group) {
    auto processes = testing_support::running_processes();
    return std::count_if(processes.begin(), processes.end(), [&](const auto& p) { return p.group == group; });
}

// Killed helpers take a moment to go, more on a loaded machine.
::testing::AssertionResult group_ends(long group) {
    return testing_support::eventually([&] { return processes_in_group(group) == 0; }, 10s,
                                       "the browser's process group ends");
}

}  // namespace

TEST(Lifecycle, NavigationErrorsCarryTheBrowsersTextAndTheUrl) {
    testing_support::RefusingPort nobody_listens;
    const int closed_port = nobody_listens.port();
    auto options = test_launch_options();
    // Names resolve to nothing inside the browser: no lookup leaves this machine.
    options.extra_arguments.push_back("--host-resolver-rules=MAP *.invalid ~NOTFOUND");
    Session s(options);
    struct Case {
        std::string url;
        std::string error;
    };
    const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port) + "/";
    const std::vector<Case> cases = {
        {refused, "navigate to " + refused + " failed: net::ERR_CONNECTION_REFUSED"},
        {"http://device.invalid/", "navigate to http://device.invalid/ failed: net::ERR_NAME_NOT_RESOLVED"},
        {"http://[::1", "navigate to http://[::1 failed: Cannot navigate to invalid URL"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error, error_of([&] { s.page.navigate(c.url); }));
}

TEST(Lifecycle, NavigateReturnsAfterTheLoadEvent) {
    TestSite site;
    site.page("/slow.png", "not really an image");
    site.page("/", html("<img src=\"/slow.png?delay=600\">"));
    // Sent on at once, before its own load event could fire: the next document's load counts.
    site.page("/moved", html("<script>location.replace('/')</script><img src=\"/slow.png?delay=1200\">"));
    Session s;
    for (const char* path : {"/", "/moved"}) {
        SCOPED_TRACE(path);
        auto start = std::chrono::steady_clock::now();
        s.page.navigate(site.url(path));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 550ms);
        EXPECT_EQ("\"complete\"", s.page.evaluate("document.readyState"));
        EXPECT_EQ(site.url("/"), s.page.url());
    }
    EXPECT_TRUE(contains(error_of([&] { s.page.navigate(site.url("/?delay=1000"), 300ms); }),
                         "timed out after 300 ms"));
}

TEST(Lifecycle, BrowserThatDiesFailsTheWaitingActionAndLaterOnesAtOnce) {
    TestSite site;
    site.page("/", html("<p>nothing to click</p>"));
    Session s;
    s.page.navigate(site.url("/"));
    int pid = s.browser.process_id();
    std::thread killer([pid] {
        std::this_thread::sleep_for(300ms);
        ::kill(pid, SIGKILL);  // as if the user had ended it
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("click on link \"로그인\" failed (time limit 20000 ms): browser has closed",
              error_of([&] { s.page.get_by_role(Role::link, "로그인").click(20000ms); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "well before the action's own limit";
    killer.join();
    EXPECT_EQ("fill css \"#x\" failed (time limit 5000 ms): browser has closed", error_of([&] { s.page.locator("#x").fill("pw"); }));
    EXPECT_FALSE(s.browser.is_connected());
    // Closing what is gone is harmless.
    s.context.close();
    s.browser.close();
}

TEST(Lifecycle, PageClosedWhileAnActionWaitsFailsItAtOnce) {
    // Closed from another thread, the way a user closes the window under a waiting step:
    // while the action waits, and while the page stops answering (a script that never
    // returns) with the action's call on its way, which the close must end rather than
    // leave to its time limit.
    struct Case { const char* name; std::string body; std::chrono::milliseconds close_after; bool navigate_after; };
    const Case cases[] = {
        {"waiting", "<p>x</p>", 300ms, true},
        {"renderer hangs", "<p>x</p><script>setTimeout(() => { for (;;); }, 200);</script>", 600ms, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSite site;
        site.page("/", html(c.body));
        Session s;
        s.page.navigate(site.url("/"));
        std::thread closer([page = s.page, after = c.close_after]() mutable {
            std::this_thread::sleep_for(after);
            page.close();
        });
        auto start = std::chrono::steady_clock::now();
        std::string error = error_of([&] { s.page.get_by_role(Role::link, "로그아웃").click(20000ms); });
        closer.join();
        EXPECT_TRUE(contains(error, "click on link \"로그아웃\" failed (time limit 20000 ms): page has closed")) << error;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "well before the action's own limit";
        if (c.navigate_after) {
            EXPECT_TRUE(contains(error_of([&] { s.page.wait_for_timeout(10ms), s.page.navigate(site.url("/")); }),
                                 "page has closed"));
        }
    }
}

TEST(Lifecycle, ContextsShareNoCookies) {
    TestSite site;
    site.page("/", html("<p>x</p>"));
    Session s;
    s.page.navigate(site.url("/"));
    s.page.evaluate("document.cookie = 'session=admin; path=/'");
    auto other = s.browser.new_context().new_page();
    other.navigate(site.url("/"));
    EXPECT_EQ("\"\"", other.evaluate("document.cookie"));
    EXPECT_EQ("\"session=admin\"", s.page.evaluate("document.cookie"));
}

TEST(Lifecycle, NothingIsLeftRunningOrOnDiskAfterCloseKillOrFailedStart) {
    // A temporary folder of this test's own, so that the profile can be seen come and go.
    testing_support::TemporaryFolder temp("tavro-temp");
    temp.make_tmpdir();
    auto empty = [&] { return std::filesystem::is_empty(temp.path()); };
    auto facility = browser::Facility::start();
    {
        auto browser = facility.launch(test_launch_options());
        int pid = browser.process_id();
        browser.new_context().new_page().navigate("about:blank");
        EXPECT_FALSE(empty());  // the profile lives while the browser runs
        browser.close();
        EXPECT_TRUE(group_ends(pid));
        EXPECT_TRUE(empty());
    }
    {
        // Killed from outside, then stopped with the facility: still cleaned up.
        auto browser = facility.launch(test_launch_options());
        int pid = browser.process_id();
        ::kill(pid, SIGKILL);
        facility.stop();
        EXPECT_TRUE(group_ends(pid));
        EXPECT_TRUE(empty());
    }
    {
        auto options = test_launch_options();
        options.executable = "/bin/false";
        std::string error = error_of([&] { facility.launch(options); });
        EXPECT_EQ("launch /bin/false failed: the browser ended before it answered (exited with status 1)", error);
        EXPECT_TRUE(empty());
    }
}

TEST(Lifecycle, VisibleWindowUnderAPrivateXServer) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) MISSING_TOOL("Xvfb is not installed");
    // Xvfb takes a free display number itself and writes it to the pipe: a number picked
    // here could be taken by another X server starting at the same moment.
    int number_pipe[2];
    ASSERT_EQ(0, ::pipe(number_pipe));
    pid_t xvfb = ::fork();
    if (xvfb == 0) {
        ::close(number_pipe[0]);
        const std::string fd = std::to_string(number_pipe[1]);
        ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(number_pipe[1]);
    ASSERT_GT(xvfb, 0);
    struct EndXvfb {
        pid_t pid;
        ~EndXvfb() {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    } end_xvfb{xvfb};
    std::string number;
    char c;
    while (::read(number_pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(number_pipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
    const std::string name = ":" + number;

    std::string old_display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::setenv("DISPLAY", name.c_str(), 1);
    TestSite site;
    site.page("/", html("<input name=userid_work><button onclick=\"document.title = 'clicked'\">로그인</button>"));
    {
        auto options = test_launch_options();
        options.headless = false;
        Session s(options);
        s.page.navigate(site.url("/"));
        s.page.locator("input[name=userid_work]").fill("admin");
        s.page.get_by_role(Role::button, "로그인").click();
        EXPECT_EQ("\"clicked\"", s.page.evaluate("document.title"));
        EXPECT_EQ("\"visible\"", s.page.evaluate("document.visibilityState"));
        EXPECT_EQ("false", s.page.evaluate("navigator.userAgent.includes('Headless')"));
    }
    if (old_display.empty()) ::unsetenv("DISPLAY");
    else ::setenv("DISPLAY", old_display.c_str(), 1);
}
