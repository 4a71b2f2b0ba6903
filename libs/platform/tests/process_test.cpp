#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/paths.h"
#include "platform/process.h"
#include "testing/eventually.h"
#include "testing/processes.h"
#include "testing/temporary_folder.h"

namespace {

using testing_support::eventually;
using testing_support::process_alive;
using testing_support::scaled;

using namespace std::chrono_literals;

platform::ProcessOptions within(std::chrono::milliseconds limit) {
    platform::ProcessOptions options;
    options.time_limit = limit;
    return options;
}


TEST(Process, PassesEveryArgumentUnchangedAndCapturesBothStreams) {
    const std::vector<std::string> args = {
        "echo", "plain", "two words", "", "quote\"inside", "trailing\\", "back\\\\\"slash", "스캔 폴더", "'single'"};
    auto r = platform::run_process(TEST_CHILD_PATH, args, within(scaled(20s)));
    ASSERT_TRUE(r.started) << r.failure;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(0, r.exit_code);
    std::string expected;
    for (std::size_t i = 1; i < args.size(); ++i) expected += args[i] + "\n";
#ifdef _WIN32
    // The child's C runtime writes text mode.
    std::string normalized;
    for (char c : r.output) if (c != '\r') normalized += c;
    r.output = normalized;
#endif
    EXPECT_EQ(expected, r.output);
    EXPECT_NE(std::string::npos, r.error_output.find("err"));
}

TEST(Process, ReportsExitCodeAndMissingProgram) {
    auto r = platform::run_process(TEST_CHILD_PATH, {"exit", "7"}, within(scaled(20s)));
    EXPECT_EQ(7, r.exit_code);

    auto missing = platform::run_process("tavro-no-such-program", {}, within(scaled(5s)));
    EXPECT_FALSE(missing.started);
    EXPECT_NE(std::string::npos, missing.failure.find("tavro-no-such-program"));
    EXPECT_THROW(platform::start_process("tavro-no-such-program", {}), std::runtime_error);
}

TEST(Process, TimeLimitEndsTheWholeTree) {
    testing_support::TemporaryFolder temporary("tavro-tree");
    const auto pid_file = temporary / "tree.pid";
    auto begin = std::chrono::steady_clock::now();
    auto r = platform::run_process(TEST_CHILD_PATH, {"tree", "30000", platform::path_to_utf8(pid_file)}, within(1500ms));
    auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_LT(took, scaled(10s));
    long pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] { return !process_alive(pid); }, 5s, "the grandchild ends")) << "child " << pid;
}

TEST(Process, WindowsQuotingFollowsTheRuntimeRules) {
    struct Case { std::string in, out; };
    const Case cases[] = {
        {"plain", "plain"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"a\"b", "\"a\\\"b\""},
        {"end\\", "end\\"},
        {"sp ace\\", "\"sp ace\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"C:\\Program Files\\Tavro", "\"C:\\Program Files\\Tavro\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, platform::quote_windows_argument(c.in)) << c.in;
    EXPECT_EQ("netsh advfirewall \"name=Tavro FTP\"",
              platform::windows_command_line("netsh", {"advfirewall", "name=Tavro FTP"}));
}

}  // namespace
