// tavroctl visit as scripts use it: exit status, output, passwords from the
// environment only, and usage errors.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>

#include "child_process.h"
#include "platform/process.h"
#include "testing/time_scale.h"
#include "visit_fixture.h"

namespace {

using Arguments = std::vector<std::string>;

constexpr char FTP_PASSWORD[] = "ftp-비밀-4417";

platform::ProcessResult tavroctl(const Arguments& arguments) {
    platform::ProcessOptions options;
    options.time_limit = testing_support::scaled(std::chrono::seconds(120));
    return platform::run_process(TAVROCTL_PATH, arguments, options);
}

class TavroctlVisit : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("TAVRO_LOGIN_PASSWORD", ADMIN_PASSWORD, 1);
        ::setenv("TAVRO_FTP_PASSWORD", FTP_PASSWORD, 1);
    }
    void TearDown() override {
        ::unsetenv("TAVRO_LOGIN_PASSWORD");
        ::unsetenv("TAVRO_FTP_PASSWORD");
    }

    static Arguments visit(const SimulatedDevice& device, const std::string& operation) {
        return {"visit", "--operation", operation, "--url", device.url(), "--entry-name", "스캔PC",
                "--ftp-server", "127.0.0.1", "--ftp-port", "2121", "--browser", TEST_BROWSER, "--headless"};
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

TEST_F(TavroctlVisit, SuccessfulVisitPrintsItsLinesAndExitsZero) {
    SimulatedDevice device(device_seed());
    PrivateTemporaryFolder temporary;

    const auto result = tavroctl(visit(device, "add"));

    ASSERT_TRUE(result.started) << result.failure;
    EXPECT_EQ(result.exit_code, 0) << result.error_output;
    EXPECT_EQ(result.output, joined(success_lines("추가", "스캔PC")));
    EXPECT_EQ(device.entry("스캔PC")["password"], FTP_PASSWORD) << "the password comes from TAVRO_FTP_PASSWORD";
    for (const std::string secret : {ADMIN_PASSWORD, FTP_PASSWORD}) {
        EXPECT_EQ(result.output.find(secret), std::string::npos);
        EXPECT_EQ(result.error_output.find(secret), std::string::npos);
    }
    EXPECT_EQ(temporary.leftovers(), std::vector<std::string>{});
    EXPECT_EQ(temporary.processes_left(), std::vector<std::string>{});
}

// A visit killed outright cannot remove its browser's profile; the next one does, and
// leaves alone what is not a profile of a visit that has ended.
TEST_F(TavroctlVisit, ProfileOfAKilledVisitIsRemovedByTheNextOne) {
    SimulatedDevice device(device_seed());
    PrivateTemporaryFolder temporary;
    const std::vector<std::string> others = {"tavro-browser-not-a-profile", "tavro-notes"};
    for (const auto& name : others) std::filesystem::create_directory(temporary.path() / name);
    {
        Arguments argv = visit(device, "add");
        argv.insert(argv.begin(), TAVROCTL_PATH);
        ChildProcess killed(argv);
        ASSERT_EQ(killed.read_line(std::chrono::seconds(60)), "로그인 완료");
        ::kill(killed.pid(), SIGKILL);
    }
    // Its browser ends by itself once the pipe has closed.
    ASSERT_EQ(temporary.processes_left(), std::vector<std::string>{});
    ASSERT_EQ(temporary.leftovers().size(), others.size() + 1) << "no profile was left behind";

    const auto result = tavroctl(visit(device, "add"));

    EXPECT_EQ(result.exit_code, 0) << result.output << result.error_output;
    std::vector<std::string> left = temporary.leftovers();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, others);
}

TEST_F(TavroctlVisit, FailedVisitPrintsOneErrorLineAndExitsOne) {
    // A device that is not there: the navigation fails at once.
    const Arguments arguments = {"visit", "--operation", "삭제", "--url", "http://127.0.0.1:1/", "--entry-name",
                                 "스캔PC", "--browser", TEST_BROWSER, "--headless"};
    const auto result = tavroctl(arguments);

    EXPECT_EQ(result.exit_code, 1) << result.error_output;
    ASSERT_EQ(result.output.rfind("오류: ", 0), 0u) << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_NE(result.output.find("http://127.0.0.1:1/"), std::string::npos) << result.output;
}

struct UsageCase {
    const char* name;
    Arguments arguments;
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class TavroctlUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(TavroctlUsage, IsRefusedWithExitTwoAndTheUsage) {
    const auto result = tavroctl(GetParam().arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error_output.rfind("tavroctl: ", 0), 0u) << result.error_output;
    EXPECT_NE(result.error_output.find("--entry-name"), std::string::npos) << "usage follows the message";
    EXPECT_EQ(result.error_output.find("password-on-the-command-line"), std::string::npos);
}

const Arguments COMPLETE = {"visit", "--operation", "추가", "--url", "http://127.0.0.1:9/", "--entry-name", "스캔PC"};

Arguments with(Arguments arguments, const std::string& option, const std::string& value) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == option) {
            arguments[i + 1] = value;
            return arguments;
        }
    arguments.insert(arguments.end(), {option, value});
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, TavroctlUsage,
    testing::Values(UsageCase{"MissingEntryName", {"visit", "--operation", "추가", "--url", "http://127.0.0.1:9/"}},
                    UsageCase{"UnknownOperation", with(COMPLETE, "--operation", "update")},
                    UsageCase{"EmptyUrl", with(COMPLETE, "--url", "")},
                    UsageCase{"EmptyEntryName", with(COMPLETE, "--entry-name", "")},
                    UsageCase{"EmptyLoginId", with(COMPLETE, "--login-id", "")},
                    UsageCase{"PasswordAsArgument", with(COMPLETE, "--login-password", "password-on-the-command-line")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TavroctlHelp, DescribesTheVisitAndWherePasswordsComeFrom) {
    const auto result = tavroctl({"visit", "--help"});
    EXPECT_EQ(result.exit_code, 0);
    for (const char* text : {"--operation", "--url", "--entry-name", "--ftp-server", "--ftp-port", "--login-id",
                             "--ftp-user", "--browser", "--headless", "TAVRO_LOGIN_PASSWORD", "TAVRO_FTP_PASSWORD"})
        EXPECT_NE(result.output.find(text), std::string::npos) << text;
}

}  // namespace
