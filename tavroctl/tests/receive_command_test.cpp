// `tavroctl receive` as a user runs it: log lines on standard output, exit 0 after
// Ctrl+C / SIGTERM, exit 1 with the failure line when the start fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>

#include "platform/paths.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ReceiveCommand : public ::testing::Test {
protected:
    ReceiveCommand() {
        std::random_device seed;
        temp = fs::temp_directory_path() / ("tavroctl-receive-" + std::to_string(seed()));
        fs::create_directories(temp);
    }
    ~ReceiveCommand() override {
        std::error_code ignored;
        fs::remove_all(temp, ignored);
    }
    fs::path temp;
};

TEST_F(ReceiveCommand, FailedStartPrintsItsLineAndExitsOne) {
    platform::ProcessOptions options;
    options.time_limit = 20s;
    const std::vector<std::string> cases[] = {
        {"receive", "--port", "abc", "--folder", platform::path_to_utf8(temp / "in")},
        {"receive", "--port", "70000", "--folder", platform::path_to_utf8(temp / "in")},
        {"receive", "--port", "0", "--listen", "999.1.1.1", "--folder",
         platform::path_to_utf8(temp / "in")},
    };
    for (const auto& args : cases) {
        auto result = platform::run_process(TAVROCTL_PATH, args, options);
        ASSERT_TRUE(result.started) << result.failure;
        EXPECT_EQ(1, result.exit_code) << args[2];
        EXPECT_EQ(0u, result.output.rfind("FTP 서버 시작 실패: ", 0)) << result.output;
    }
}

#ifndef _WIN32
// The console's Ctrl+C cannot be sent to a program under Wine; signals are Linux's.
// --port 0 lets the system pick the port, which the start line names.
TEST_F(ReceiveCommand, RunsUntilInterruptedAndExitsZero) {
    for (std::string signal : {"INT", "TERM"}) {
        fs::path folder = temp / ("in-" + signal);
        platform::ProcessOptions options;
        options.time_limit = 20s;
        // timeout(1) sends the signal after a second and passes the program's own status on.
        auto result = platform::run_process(
            "timeout", {"--preserve-status", "-s", signal, "1", TAVROCTL_PATH, "receive", "--port", "0", "--listen",
                        "127.0.0.1", "--folder", folder.string()},
            options);
        ASSERT_TRUE(result.started) << result.failure;
        EXPECT_EQ(0, result.exit_code) << signal << ": " << result.error_output;
        std::smatch started;
        ASSERT_TRUE(std::regex_match(result.output, started,
                                     std::regex("FTP 서버 시작: 127\\.0\\.0\\.1:([0-9]+)\n수신 폴더: (.*)\n")))
            << result.output;
        EXPECT_GT(std::stoi(started[1]), 0);
        EXPECT_EQ(folder.string(), started[2].str());
        EXPECT_TRUE(fs::is_directory(folder));
    }
}
#endif

}  // namespace
