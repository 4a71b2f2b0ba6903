// tavroctl visit as scripts use it: exit status, output, passwords from the
// environment only, and usage errors.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "child_process.h"
#include "test_certificate.h"
#include "platform/process.h"
#include "testing/refusing_port.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"
#include "visit_fixture.h"
#include "testing/file_text.h"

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

// Ctrl+C during a visit: the browser ends, the line says the visit was interrupted (not
// that a window was closed), and the exit status is the shell's for an interrupt.
TEST_F(TavroctlVisit, InterruptedVisitSaysSoAndExits130) {
    const nlohmann::json seed = {{"device", {{"admin_password", ADMIN_PASSWORD}, {"delay_ms", 300}}},
                                 {"entries", nlohmann::json::array()}};
    SimulatedDevice device(seed);
    Arguments arguments = visit(device, "추가");
    arguments.insert(arguments.begin(), TAVROCTL_PATH);
    ChildProcess tavroctl(arguments);
    EXPECT_EQ("로그인 완료", tavroctl.read_line(testing_support::scaled(std::chrono::seconds(60))));

    EXPECT_EQ(130, tavroctl.end(SIGINT));

    const std::string told = tavroctl.read_line(testing_support::scaled(std::chrono::seconds(5)));
    EXPECT_EQ(0u, told.rfind("오류: 작업을 중단했습니다 (Ctrl+C 또는 종료 요청).", 0)) << told;
}

// The remembered certificate lies beside the settings, which the window reads too; a
// changed one is refused until --trust-new-certificate takes it.
TEST_F(TavroctlVisit, ChangedDeviceCertificateIsRefusedUntilTrustNewCertificateTakesIt) {
    const testing_support::TemporaryFolder temporary("tavroctl-certificates");
    ::setenv("LOCALAPPDATA", temporary.path().c_str(), 1);
    const TestCertificate first = make_test_certificate(temporary.path(), "first");
    const TestCertificate second = make_test_certificate(temporary.path(), "second");
    auto https = [](const TestCertificate& certificate) {
        return std::vector<std::string>{"--https", "redirect", "--https-certificate", certificate.certificate.string(),
                                        "--https-key", certificate.key.string()};
    };
    {
        SimulatedDevice device(device_seed(address_book({folder_entry("스캔PC")})), https(first));
        const auto result = tavroctl(visit(device, "수정"));
        EXPECT_EQ(result.exit_code, 0) << result.output;
    }
    EXPECT_TRUE(std::filesystem::exists(temporary / "Tavro" / "tavro_certificates.json"));
    SimulatedDevice replaced(device_seed(address_book({folder_entry("스캔PC")})), https(second));

    const auto refused = tavroctl(visit(replaced, "수정"));
    Arguments trusting = visit(replaced, "수정");
    trusting.push_back("--trust-new-certificate");
    const auto taken = tavroctl(trusting);
    ::unsetenv("LOCALAPPDATA");

    EXPECT_EQ(refused.exit_code, 1) << refused.output;
    EXPECT_NE(refused.output.find("--trust-new-certificate 옵션을 붙여 다시 실행해 새 인증서를 받아들이세요."),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(taken.exit_code, 0) << taken.output;
    EXPECT_EQ(replaced.state()["logins"], 1) << "only the trusting visit logged in";
}

// Rows of one list for the same HTTPS device by its two addresses (http:// that redirects
// and https://), which run side by side, on first sight: the row that comes second finds
// the certificate remembered by the first meanwhile, which its browser was not started
// with, and must still go ahead.
TEST_F(TavroctlVisit, RowsOfOneHttpsDeviceSideBySideAllGoAheadOnFirstSight) {
    const testing_support::TemporaryFolder temporary("tavroctl-certificates-parallel");
    ::setenv("LOCALAPPDATA", temporary.path().c_str(), 1);
    const TestCertificate certificate = make_test_certificate(temporary.path(), "device");
    SimulatedDevice device(device_seed(), {"--https", "redirect", "--https-certificate", certificate.certificate.string(),
                                           "--https-key", certificate.key.string()});
    const auto list = temporary / "devices.csv";
    std::ofstream out(list, std::ios::binary);
    const std::string https_url = "https://127.0.0.1:" + std::to_string(device.https_port()) + "/";
    out << "url,entry_name\r\n"
        << device.url() << ",스캔-1층\r\n" << https_url << ",스캔-2층\r\n" << device.url() << ",스캔-3층\r\n";
    out.close();

    const auto result = tavroctl({"visit", "--operation", "추가", "--devices", list.string(), "--parallel", "3",
                                  "--ftp-server", "127.0.0.1", "--browser", TEST_BROWSER, "--headless"});
    ::unsetenv("LOCALAPPDATA");

    EXPECT_EQ(result.exit_code, 0) << result.output << result.error_output;
    for (const char* name : {"스캔-1층", "스캔-2층", "스캔-3층"}) EXPECT_FALSE(device.entry(name).is_null()) << name;
}

// One list, three rows: two simulated devices and a port where nobody listens. Each
// row is a visit of its own with its lines prefixed; the failing row does not stop the
// third; the summary names it by its line, and its report lies in a folder of its own.
TEST_F(TavroctlVisit, DeviceListVisitsEveryRowInUtf8WithAMarkAndInCp949) {
    struct Case {
        const char* what;
        std::string mark;
        std::string first_name, missing_name, second_name;  // as the file holds them
    };
    const Case cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF", "스캔-홍길동", "없는복합기", "스캔-이영희"},
        {"CP949", "", "\xbd\xba\xc4\xb5\x2d\xc8\xab\xb1\xe6\xb5\xbf", "\xbe\xf8\xb4\xc2\xba\xb9\xc7\xd5\xb1\xe2",
         "\xbd\xba\xc4\xb5\x2d\xc0\xcc\xbf\xb5\xc8\xf1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedDevice first(device_seed());
        SimulatedDevice second(device_seed());
        testing_support::RefusingPort closed;
        const std::string closed_url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
        PrivateTemporaryFolder temporary;
        const auto list = temporary.path() / "devices.csv";
        std::ofstream(list, std::ios::binary) << c.mark << "url,entry_name,ftp_port\r\n"
                                              << first.url() << "," << c.first_name << ",2122\r\n"
                                              << "\"" << closed_url << "\"," << c.missing_name << ",\r\n"
                                              << second.url() << "," << c.second_name << ",\r\n";

        const auto reports = temporary.path() / "reports";
        const auto result = tavroctl({"visit", "--operation", "추가", "--devices", list.string(), "--ftp-server",
                                      "127.0.0.1", "--ftp-port", "2121", "--browser", TEST_BROWSER, "--headless",
                                      "--report-folder", reports.string()});

        ASSERT_TRUE(result.started) << result.failure;
        EXPECT_EQ(result.exit_code, 1) << result.output << result.error_output;
        std::vector<std::string> lines;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("결과: 성공 2, 실패 1 (3행)", lines.back());
        // Each line names its row by the row's line in the file, and the line of the last row.
        const std::string first_prefix = "[2행/4행] " + first.url() + " ", second_prefix = "[4행/4행] " + second.url() + " ";
        std::vector<std::string> first_lines, second_lines;
        for (const auto& line : lines) {
            if (line.rfind(first_prefix, 0) == 0) first_lines.push_back(line.substr(first_prefix.size()));
            if (line.rfind(second_prefix, 0) == 0) second_lines.push_back(line.substr(second_prefix.size()));
        }
        EXPECT_EQ(first_lines, success_lines("추가", "스캔-홍길동")) << result.output;
        EXPECT_EQ(second_lines, success_lines("추가", "스캔-이영희")) << result.output;
        // The failing row: its error, then the line naming its report, inside the row's folder.
        ASSERT_EQ(lines.size(), first_lines.size() + second_lines.size() + 3) << result.output;
        EXPECT_EQ(0u, lines[first_lines.size()].rfind("[3행/4행] " + closed_url + " 오류: ", 0)) << result.output;
        std::vector<std::string> report_folders;
        for (const auto& entry : std::filesystem::directory_iterator(reports))
            report_folders.push_back(entry.path().filename().string());
        EXPECT_EQ(report_folders, std::vector<std::string>{"3행"}) << "only the failing row leaves a report";
        EXPECT_EQ(0u, lines[first_lines.size() + 1].rfind("[3행/4행] " + closed_url + " 진단 자료: " + (reports / "3행").string(), 0))
            << result.output;
        EXPECT_EQ("2122", first.entry("스캔-홍길동")["port"]) << "the row's own port";
        EXPECT_EQ("2121", second.entry("스캔-이영희")["port"]) << "an empty cell keeps the option's port";
        EXPECT_EQ(FTP_PASSWORD, second.entry("스캔-이영희")["password"]);
        for (const std::string secret : {ADMIN_PASSWORD, FTP_PASSWORD}) {
            EXPECT_EQ(result.output.find(secret), std::string::npos);
            EXPECT_EQ(result.error_output.find(secret), std::string::npos);
        }
    }
}

TEST_F(TavroctlVisit, DeviceListWhoseRowsAllSucceedExitsZeroAndAnUnusableListTwo) {
    SimulatedDevice device(device_seed());
    PrivateTemporaryFolder temporary;
    const auto list = temporary.path() / "devices.csv";
    std::ofstream(list, std::ios::binary) << "entry_name,url\n스캔PC," << device.url() << "\n";
    const auto result = tavroctl({"visit", "--operation", "추가", "--devices", list.string(), "--ftp-server",
                                  "127.0.0.1", "--browser", TEST_BROWSER, "--headless"});
    EXPECT_EQ(result.exit_code, 0) << result.output << result.error_output;
    EXPECT_NE(result.output.find("\n결과: 성공 1, 실패 0\n"), std::string::npos) << result.output;

    std::ofstream(list, std::ios::binary) << "address,entry_name\n" << device.url() << ",스캔PC\n";
    const auto unusable = tavroctl({"visit", "--operation", "추가", "--devices", list.string()});
    EXPECT_EQ(unusable.exit_code, 2);
    EXPECT_EQ(unusable.output, "");
    EXPECT_NE(unusable.error_output.find("address"), std::string::npos) << unusable.error_output;
}

// --- Failures as the user reads them, and the report they leave ------------------------

struct FailureCase {
    const char* name;
    nlohmann::json seed;
    std::string operation;
    std::string login_password;  // TAVRO_LOGIN_PASSWORD
    bool device_reachable;
    bool browser_present;
    std::vector<std::string> named;  // what the error line must name ("{address}": the device's)
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using testing_support::file_text;

// The first character is a Hangul syllable (U+AC00 to U+D7A3, three bytes in UTF-8).
bool begins_with_hangul(const std::string& text) {
    if (text.size() < 3) return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if ((byte(0) & 0xF0) != 0xE0) return false;
    const unsigned code = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    return code >= 0xAC00 && code <= 0xD7A3;
}

class TavroctlVisitFailure : public testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override {
        ::setenv("TAVRO_LOGIN_PASSWORD", GetParam().login_password.c_str(), 1);
        ::setenv("TAVRO_FTP_PASSWORD", FTP_PASSWORD, 1);
    }
    void TearDown() override {
        ::unsetenv("TAVRO_LOGIN_PASSWORD");
        ::unsetenv("TAVRO_FTP_PASSWORD");
    }
    const testing_support::TemporaryFolder reports{"tavroctl-reports"};
};

TEST_P(TavroctlVisitFailure, SaysWhatFailedInKoreanAndLeavesAReportWithoutPasswords) {
    const FailureCase& c = GetParam();
    SimulatedDevice device(c.seed);
    testing_support::RefusingPort nobody_listens;
    const std::string address = c.device_reachable ? device.url().substr(7, device.url().size() - 8)
                                                   : "127.0.0.1:" + std::to_string(nobody_listens.port());
    PrivateTemporaryFolder temporary;
    const std::string browser = c.browser_present ? TEST_BROWSER : (temporary.path() / "no-browser").string();

    const auto result = tavroctl({"visit", "--operation", c.operation, "--url", "http://" + address + "/",
                                  "--entry-name", "스캔PC", "--ftp-server", "127.0.0.1", "--browser", browser,
                                  "--headless", "--report-folder", reports.path().string()});

    EXPECT_EQ(result.exit_code, 1) << result.output << result.error_output;
    const auto lines = lines_of(result.output);
    const auto error = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("오류: ", 0) == 0; });
    ASSERT_NE(error, lines.end()) << result.output;
    EXPECT_TRUE(begins_with_hangul(error->substr(std::string("오류: ").size()))) << *error;
    for (std::string part : c.named) {
        if (part == "{address}") part = address;
        EXPECT_NE(error->find(part), std::string::npos) << part << " in " << *error;
    }
    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::directory_iterator(reports.path())) made.push_back(entry.path());
    if (!c.browser_present) {
        EXPECT_EQ(lines.size(), 1u) << result.output;
        EXPECT_TRUE(made.empty()) << "no browser ran, so there is no page to report";
        return;
    }
    ASSERT_EQ(error + 2, lines.end()) << "the report's line comes last: " << result.output;
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(error[1], "진단 자료: " + made[0].string());

    const std::string png = file_text(made[0] / "screenshot.png");
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_NE(file_text(made[0] / "page.html").find("<html"), std::string::npos);
    const std::string log = file_text(made[0] / "log.txt");
    EXPECT_NE(log.find("  " + *error + "\n"), std::string::npos) << log;
    for (const auto& file : std::filesystem::directory_iterator(made[0])) {
        const std::string content = file_text(file.path());
        for (const std::string& secret : {c.login_password, std::string(ADMIN_PASSWORD), std::string(FTP_PASSWORD)})
            EXPECT_EQ(content.find(secret), std::string::npos) << file.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TavroctlVisitFailure,
    testing::Values(
        FailureCase{"Unreachable", device_seed(), "추가", ADMIN_PASSWORD, false, true, {"{address}", "전원"}},
        FailureCase{"WrongPassword", device_seed(address_book({folder_entry("스캔PC")})), "수정", "틀린-비밀-2290",
                    true, true, {"로그인하지 못했습니다", "비밀번호"}},
        FailureCase{"MissingEntry", device_seed(address_book({folder_entry("(구) 스캔PC")})), "삭제", ADMIN_PASSWORD,
                    true, true, {"'스캔PC'"}},
        // Another model words its menu otherwise: the address book's link never appears.
        FailureCase{"ElementNeverAppears", device_seed({}, {{"address_book_link", "수신처 목록"}}), "추가",
                    ADMIN_PASSWORD, true, true, {"'주소록 열기'", "다를 수 있습니다"}},
        FailureCase{"NoBrowser", device_seed(), "추가", ADMIN_PASSWORD, true, false, {"Chromium을 설치하거나", "--browser"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The device's answer decides ------------------------------------------------------

struct AnswerCase {
    const char* name;
    nlohmann::json entries;            // the device's address book before the visit
    std::vector<std::string> device;   // how the device behaves
    std::string operation;
    Arguments more;                    // further options of the visit
    std::vector<std::string> said;     // in the error line; empty: the visit succeeds
    int entries_left;                  // entries named "스캔PC" afterwards
    std::string port_left;             // its port afterwards
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class TavroctlVisitAnswer : public TavroctlVisit, public testing::WithParamInterface<AnswerCase> {};

TEST_P(TavroctlVisitAnswer, IsDoneOnlyWhenTheDeviceTookItAndQuotesTheDeviceWhenNot) {
    const AnswerCase& c = GetParam();
    SimulatedDevice device(device_seed(c.entries), c.device);
    Arguments arguments = visit(device, c.operation);
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());

    const auto result = tavroctl(arguments);

    const auto lines = lines_of(result.output);
    ASSERT_FALSE(lines.empty()) << result.error_output;
    if (c.said.empty()) {
        EXPECT_EQ(result.exit_code, 0) << result.output;
        EXPECT_EQ(lines.back(), "로그아웃 완료");
    } else {
        EXPECT_EQ(result.exit_code, 1) << result.output;
        ASSERT_EQ(lines.back().rfind("오류: ", 0), 0u) << result.output;
        for (const auto& part : c.said) EXPECT_NE(lines.back().find(part), std::string::npos) << part << " in " << lines.back();
        for (const char* done : {"추가 완료", "수정 완료", "삭제 완료", "로그아웃 완료"})
            EXPECT_EQ(std::find(lines.begin(), lines.end(), done), lines.end()) << done << " in " << result.output;
    }
    const auto state = device.state();
    int named = 0;
    for (const auto& entry : state["entries"])
        if (entry["name"] == "스캔PC") {
            ++named;
            EXPECT_EQ(entry["port"], c.port_left);
        }
    EXPECT_EQ(named, c.entries_left) << state.dump(2);
    EXPECT_EQ(state["open_sessions"], 0) << "the visit did not log out";
}

constexpr char FULL[] = "주소록이 가득 차서 등록할 수 없습니다.";
constexpr char BUSY[] = "다른 사용자가 주소록을 편집하고 있어 변경할 수 없습니다.";

INSTANTIATE_TEST_SUITE_P(
    Cases, TavroctlVisitAnswer,
    testing::Values(
        AnswerCase{"AddRefused", address_book({}), {"--refuse-add", FULL}, "추가", {}, {"거절", FULL}, 0, ""},
        // The device's answer looks like success: the list tells otherwise.
        AnswerCase{"AddTakenButNotListed", address_book({}), {"--forget-additions"}, "추가", {},
                   {"주소록을 다시 보니 '스캔PC' 항목이 없습니다"}, 0, ""},
        AnswerCase{"ModifyRefused", address_book({folder_entry("스캔PC")}), {"--refuse-modify", BUSY}, "수정", {},
                   {"거절", BUSY}, 1, "21"},
        AnswerCase{"ModifyRefusedOnTheTopLevelPage", address_book({folder_entry("스캔PC")}),
                   {"--refuse-modify", BUSY, "--confirm-on-top"}, "수정", {}, {"거절", BUSY}, 1, "21"},
        AnswerCase{"DeleteRefused", address_book({folder_entry("스캔PC")}), {"--refuse-delete", BUSY}, "삭제", {},
                   {"거절", BUSY}, 1, "21"},
        // Other firmwares answer a refusal with their address book again, the words in an
        // alert or above the list.
        AnswerCase{"AddRefusedInAnAlert", address_book({}), {"--refuse-add", FULL, "--refusal-shown", "alert"}, "추가",
                   {}, {"거절", FULL}, 0, ""},
        AnswerCase{"AddRefusedAboveTheList", address_book({}), {"--refuse-add", FULL, "--refusal-shown", "address-book"},
                   "추가", {}, {"거절", FULL}, 0, ""},
        AnswerCase{"ModifyRefusedInAnAlert", address_book({folder_entry("스캔PC")}),
                   {"--refuse-modify", BUSY, "--refusal-shown", "alert"}, "수정", {}, {"거절", BUSY}, 1, "21"},
        AnswerCase{"ModifyRefusedAboveTheList", address_book({folder_entry("스캔PC")}),
                   {"--refuse-modify", BUSY, "--refusal-shown", "address-book"}, "수정", {}, {"거절", BUSY}, 1, "21"},
        AnswerCase{"DeleteRefusedInAnAlert", address_book({folder_entry("스캔PC")}),
                   {"--refuse-delete", BUSY, "--refusal-shown", "alert"}, "삭제", {}, {"거절", BUSY}, 1, "21"},
        AnswerCase{"DeleteRefusedAboveTheList", address_book({folder_entry("스캔PC")}),
                   {"--refuse-delete", BUSY, "--refusal-shown", "address-book"}, "삭제", {}, {"거절", BUSY}, 1, "21"},
        // A firmware that takes a second entry of the same name: the visit must not make one.
        AnswerCase{"DuplicateAdd", address_book({folder_entry("스캔PC")}), {"--allow-duplicates"}, "추가", {},
                   {"'스캔PC'", "--if-exists modify"}, 1, "21"},
        AnswerCase{"DuplicateAddModifiesWhenAsked", address_book({folder_entry("스캔PC")}), {"--allow-duplicates"},
                   "추가", {"--if-exists", "modify"}, {}, 1, "2121"}),
    [](const auto& info) { return std::string(info.param.name); });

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
                    UsageCase{"PasswordAsArgument", with(COMPLETE, "--login-password", "password-on-the-command-line")},
                    UsageCase{"DevicesWithUrl", with(COMPLETE, "--devices", "devices.csv")},
                    UsageCase{"ParallelNine", with(COMPLETE, "--parallel", "9")},
                    UsageCase{"ResultsWithoutDevices", with(COMPLETE, "--results", "results.csv")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TavroctlHelp, DescribesTheVisitAndWherePasswordsComeFrom) {
    const auto result = tavroctl({"visit", "--help"});
    EXPECT_EQ(result.exit_code, 0);
    for (const char* text : {"--operation", "--url", "--entry-name", "--ftp-server", "--ftp-port", "--login-id",
                             "--ftp-user", "--browser", "--headless", "--devices", "--parallel", "--results", "--if-exists", "TAVRO_LOGIN_PASSWORD", "TAVRO_FTP_PASSWORD"})
        EXPECT_NE(result.output.find(text), std::string::npos) << text;
}

}  // namespace
