// `tavroctl visit --devices` run in this process: lists that must not be turned against
// the PC, the summary of many failures, the results file, and (Linux) eight simulated
// devices visited four at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "testing/file_text.h"
#include "testing/temporary_folder.h"
#include "visit_arguments.h"
#ifdef _WIN32
#include <windows.h>
#endif
#ifndef _WIN32
#include <signal.h>

#include "child_process.h"
#include "simulated_device.h"
#include "testing/eventually.h"
#include "testing/processes.h"
#endif

namespace {

namespace fs = std::filesystem;
using testing_support::file_text;

constexpr char BOM[] = "\xEF\xBB\xBF";
constexpr char ADMIN_PASSWORD[] = "관리자-비밀-6620";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The fields of one CSV line without line breaks inside its fields.
std::vector<std::string> csv_fields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// One list run in this process, its two outputs caught in files.
struct ListRun {
    int exit_status = -1;
    std::string out, error;
};

class DeviceListVisit : public testing::Test {
protected:
    testing_support::TemporaryFolder temporary{"tavroctl-list"};
    const fs::path list = temporary / "devices.csv";
    const fs::path results = temporary / "results.csv";

    VisitArguments arguments() const {
        VisitArguments a;
        a.operation = "추가";
        a.devices = platform::path_to_utf8(list);
        a.results = platform::path_to_utf8(results);
        a.ftp_server = "127.0.0.1";
        a.headless = true;
        // No browser at all: a row that is visited fails at once, naming Edge.
        a.browser = platform::path_to_utf8(temporary / "no-browser");
        return a;
    }

    ListRun run(const VisitArguments& a) const {
        const fs::path out_file = temporary / "out.txt", error_file = temporary / "error.txt";
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(out_file.string().c_str(), "wb"), std::fclose);
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> error(std::fopen(error_file.string().c_str(), "wb"), std::fclose);
        ListRun run;
        run.exit_status = run_device_list(a, CommandOutput{out.get(), error.get()});
        out.reset();
        error.reset();
        run.out = file_text(out_file);
        run.error = file_text(error_file);
        return run;
    }
};

std::string rows_of(int count, const std::string& row) {
    std::string text;
    for (int i = 0; i < count; ++i) text += row;
    return text;
}

struct ListCase {
    const char* what;
    std::string rows;  // below the header "url,entry_name"
    int exit_status;
    std::vector<std::string> printed;  // each begins a line (out or error)
    bool visited;                      // whether a row's visit printed lines
    const char* outcome;               // of every row in the results file; nullptr: no file
    std::string never;                 // in no output and not in the results file
};

TEST_F(DeviceListVisit, ListsThatCannotBeTurnedAgainstThePcAndTheSummaryOfManyFailures) {
    const std::string nobody = "http://127.0.0.1:9/";
    std::string summary_of_25 = "결과: 성공 0, 실패 25 (";
    for (int line = 2; line <= 21; ++line) summary_of_25 += std::to_string(line) + "행, ";
    summary_of_25 = summary_of_25.substr(0, summary_of_25.size() - 2) + " 외 5행)";
    const std::string file_error = "tavroctl: 목록 파일 " + platform::path_to_utf8(list) + ": ";
    const ListCase cases[] = {
        {"a quote left open is an error of the file, naming its line; nothing is visited",
         nobody + ",a\n" + nobody + ",\"열린 이름\n" + nobody + ",b\n" + nobody + ",c\n", 2, {file_error + "3행"},
         false, nullptr, ""},
        {"only http and https urls with a host are taken, each other row named by its line",
         "file:///etc/hostname,a\njavascript:alert(1),b\nhttp://,c\nhttp:///127.0.0.1:9/,d\nhttps://:443/,e\n"
         "ftp://127.0.0.1/,f\n",
         1,
         {"2행을 건너뜁니다: ", "3행을 건너뜁니다: ", "4행을 건너뜁니다: ", "5행을 건너뜁니다: ", "6행을 건너뜁니다: ",
          "7행을 건너뜁니다: ", "결과: 성공 0, 실패 6 (2행, 3행, 4행, 5행, 6행, 7행)"},
         false, "건너뜀", ""},
        {"a url with user information is refused and shown without it", "http://admin:pw-5521@127.0.0.1:9/,a\n", 1,
         {"2행을 건너뜁니다: ", "결과: 성공 0, 실패 1 (2행)"}, false, "건너뜀", "pw-5521"},
        {"a list longer than 10,000 rows is refused as a file", rows_of(10001, nobody + ",a\n"), 2,
         {file_error + "행이 10000개를 넘습니다"}, false, nullptr, ""},
        {"the summary names 20 failed rows and counts the rest", rows_of(25, nobody + ",a\n"), 1,
         {"[2행/26행] " + nobody + " 오류: ", "[26행/26행] " + nobody + " 오류: ", summary_of_25}, true, "실패", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(results);
        std::ofstream(list, std::ios::binary) << "url,entry_name\n" << c.rows;

        const ListRun result = run(arguments());

        EXPECT_EQ(c.exit_status, result.exit_status) << result.out << result.error;
        const std::string both = result.out + result.error;
        const std::vector<std::string> lines = lines_of(both);
        for (const auto& part : c.printed)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(part, 0) == 0; }))
                << part << " in\n" << both.substr(0, 4000);
        EXPECT_EQ(c.visited, std::any_of(lines.begin(), lines.end(), [](const auto& l) { return l.rfind("[", 0) == 0; }))
            << both.substr(0, 4000);
        if (!c.never.empty()) EXPECT_EQ(std::string::npos, both.find(c.never)) << both;
        if (!c.outcome) {
            EXPECT_FALSE(fs::exists(results)) << "nothing was visited, so there is nothing to file";
            EXPECT_EQ("", result.out);
            continue;
        }
        const std::string filed = file_text(results);
        ASSERT_EQ(0u, filed.rfind(BOM, 0)) << "Korean Excel reads UTF-8 only with its mark";
        if (!c.never.empty()) EXPECT_EQ(std::string::npos, filed.find(c.never)) << filed;
        const auto rows = lines_of(filed.substr(3));
        ASSERT_EQ(static_cast<std::size_t>(std::count(c.rows.begin(), c.rows.end(), '\n')) + 1, rows.size())
            << filed.substr(0, 2000);
        EXPECT_EQ((std::vector<std::string>{"행", "url", "entry_name", "결과", "이유", "진단 자료"}), csv_fields(rows[0]));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const auto fields = csv_fields(rows[i]);
            ASSERT_EQ(6u, fields.size()) << rows[i];
            EXPECT_EQ(std::to_string(i + 1), fields[0]);
            EXPECT_EQ(c.outcome, fields[3]) << rows[i];
            EXPECT_FALSE(fields[4].empty()) << "why it failed or was skipped: " << rows[i];
        }
    }
}

// A results file that cannot be replaced at the end would lose every row's outcome after
// all the visits: the last run's file still open in Excel (Windows), or a folder of that
// name. Refused before any row is visited.
TEST_F(DeviceListVisit, AResultsFileThatCannotBeReplacedIsRefusedBeforeAnyVisit) {
    std::ofstream(list, std::ios::binary) << "url,entry_name\nhttp://127.0.0.1:9/,a\n";
    struct Case {
        const char* what;
        std::function<std::function<void()>()> prepare;  // returns what undoes it
        const char* named;
    };
    const Case cases[] = {
        {"a folder under the file's name", [&] { fs::create_directory(results); return [&] { fs::remove(results); }; },
         "폴더"},
#ifdef _WIN32
        {"the last run's file open in Excel, which shares no deletion",
         [&] {
             std::ofstream(results, std::ios::binary) << BOM << "행\r\n";
             HANDLE held = CreateFileW(results.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
             EXPECT_NE(INVALID_HANDLE_VALUE, held);
             return [&, held] { CloseHandle(held); fs::remove(results); };
         },
         "Excel"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto undo = c.prepare();
        const ListRun result = run(arguments());
        undo();
        EXPECT_EQ(2, result.exit_status) << result.out << result.error;
        EXPECT_EQ("", result.out) << "a row was visited";
        EXPECT_EQ(0u, result.error.rfind("tavroctl: --results", 0)) << result.error;
        EXPECT_NE(std::string::npos, result.error.find(c.named)) << result.error;
    }
    // The list itself named as the results file (here by another spelling of its path)
    // would be overwritten by the results.
    VisitArguments same = arguments();
    same.results = platform::path_to_utf8(temporary / "." / list.filename());
    const std::string before = testing_support::file_text(list);
    const ListRun result = run(same);
    EXPECT_EQ(2, result.exit_status) << result.out << result.error;
    EXPECT_EQ("", result.out) << "a row was visited";
    EXPECT_NE(std::string::npos, result.error.find("목록 파일과 같은 파일")) << result.error;
    EXPECT_EQ(before, testing_support::file_text(list)) << "the list is kept";
}

#ifndef _WIN32
// Eight simulated devices, four at a time, each with its own browser: every device gets
// its entry; every line is whole and carries its row's prefix, the row's line in the
// file; the results file has one row per device.
TEST_F(DeviceListVisit, EightDevicesFourAtATimeEachGetItsEntryWithWholePrefixedLinesAndAResultsRow) {
    ::setenv("TAVRO_LOGIN_PASSWORD", ADMIN_PASSWORD, 1);
    const nlohmann::json seed = {{"device", {{"admin_password", ADMIN_PASSWORD}}}, {"entries", nlohmann::json::array()}};
    std::vector<std::unique_ptr<SimulatedDevice>> devices;
    // A blank line after the header: rows lie on lines 3 to 10, not 2 to 9.
    std::string text = "url,entry_name\r\n\r\n";
    std::map<int, std::string> url_of_line;
    // The last device has its entry already (elsewhere): --if-exists modify, an option of
    // the visit, serves every row as well.
    nlohmann::json with_entry = seed;
    with_entry["entries"] = {{{"name", "스캔-8"}, {"server", "127.0.0.9"}, {"images", 1}}};
    for (int i = 0; i < 8; ++i) {
        devices.push_back(std::make_unique<SimulatedDevice>(i == 7 ? with_entry : seed));
        text += devices.back()->url() + ",스캔-" + std::to_string(i + 1) + "\r\n";
        url_of_line[i + 3] = devices.back()->url();
    }
    std::ofstream(list, std::ios::binary) << text;
    VisitArguments a = arguments();
    a.browser = TEST_BROWSER;
    a.parallel = 4;
    a.if_exists = "modify";

    const ListRun result = run(a);
    ::unsetenv("TAVRO_LOGIN_PASSWORD");

    EXPECT_EQ(0, result.exit_status) << result.out << result.error;
    const auto lines = lines_of(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("결과: 성공 8, 실패 0", lines.back());
    std::map<int, std::vector<std::string>> row_lines;
    const std::regex prefixed("\\[([0-9]+)행/10행\\] (http://127\\.0\\.0\\.1:[0-9]+/) (.+)");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(lines[i], parts, prefixed)) << "a broken or unprefixed line: " << lines[i];
        const int line = std::stoi(parts[1]);
        EXPECT_EQ(url_of_line[line], parts[2].str()) << lines[i];
        EXPECT_EQ(std::string::npos, parts[3].str().find("행/10행]")) << "two lines in one: " << lines[i];
        row_lines[line].push_back(parts[3]);
    }
    for (const auto& [line, url] : url_of_line) {
        SCOPED_TRACE(url);
        ASSERT_FALSE(row_lines[line].empty());
        EXPECT_EQ("로그아웃 완료", row_lines[line].back());
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ("127.0.0.1", devices[i]->entry("스캔-" + std::to_string(i + 1))["server"]) << devices[i]->url();

    const std::string filed = file_text(results);
    ASSERT_EQ(0u, filed.rfind(BOM, 0));
    const auto rows = lines_of(filed.substr(3));
    ASSERT_EQ(9u, rows.size()) << filed;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ((std::vector<std::string>{std::to_string(i + 3), url_of_line[i + 3], "스캔-" + std::to_string(i + 1),
                                            "성공", "", ""}),
                  csv_fields(rows[i + 1]));
}

// An office lists one printer once per PC. Printers often take one administrator at a
// time and number a new entry when its wizard opens, so rows of one printer are visited
// one after another, however many may run at once; each still gets its entry.
TEST_F(DeviceListVisit, RowsOfOnePrinterAreNeverVisitedAtTheSameTime) {
    ::setenv("TAVRO_LOGIN_PASSWORD", ADMIN_PASSWORD, 1);
    const nlohmann::json seed = {{"device", {{"admin_password", ADMIN_PASSWORD}}}, {"entries", nlohmann::json::array()}};
    SimulatedDevice device(seed);
    std::string text = "url,entry_name\n";
    // The same printer also under another spelling of its url.
    const std::string other_spelling = std::regex_replace(device.url(), std::regex("^http://"), "HTTP://");
    for (int i = 1; i <= 3; ++i) text += (i == 3 ? other_spelling : device.url()) + ",PC-" + std::to_string(i) + "\n";
    std::ofstream(list, std::ios::binary) << text;
    VisitArguments a = arguments();
    a.browser = TEST_BROWSER;
    a.parallel = 3;

    const ListRun result = run(a);
    ::unsetenv("TAVRO_LOGIN_PASSWORD");

    EXPECT_EQ(0, result.exit_status) << result.out << result.error;
    for (int i = 1; i <= 3; ++i) EXPECT_FALSE(device.entry("PC-" + std::to_string(i)).is_null()) << i;
    EXPECT_EQ(1, device.state()["most_open_sessions"]) << result.out;
}

// A row's value may hold a line break (a quoted cell): the row is skipped by its line,
// naming the column, before any browser starts, and no printed line is broken by it.
TEST_F(DeviceListVisit, ALineBreakInARowsValueSkipsTheRowNamingItsLineAndColumn) {
    ::setenv("TAVRO_LOGIN_PASSWORD", ADMIN_PASSWORD, 1);
    const nlohmann::json seed = {{"device", {{"admin_password", ADMIN_PASSWORD}}},
                                 {"entries", {{{"name", "두\n줄"}, {"server", "127.0.0.9"}, {"images", 1}}}}};
    SimulatedDevice device(seed);
    std::ofstream(list, std::ios::binary) << "url,entry_name\n" << device.url() << ",\"두\n줄\"\n";
    VisitArguments a = arguments();
    a.operation = "삭제";
    a.browser = TEST_BROWSER;

    const ListRun result = run(a);
    ::unsetenv("TAVRO_LOGIN_PASSWORD");

    EXPECT_EQ(1, result.exit_status) << result.out << result.error;
    EXPECT_EQ((std::vector<std::string>{"2행을 건너뜁니다: 주소록 이름(entry_name 열) 값에 줄바꿈이나 제어 문자 같은 "
                                        "보이지 않는 글자가 있습니다. 복합기가 그대로 저장하지 않도록 보내지 "
                                        "않았습니다. 보이는 글자만 입력하세요.",
                                        "결과: 성공 0, 실패 1 (2행)"}),
              lines_of(result.out));
    EXPECT_FALSE(device.entry("두\n줄").is_null()) << "the device was visited";
}

// Ctrl+C while two of six rows run (the program, as a user stops it): both browsers end,
// the rows left are not visited, and the results file is written all the same.
TEST_F(DeviceListVisit, InterruptEndsTheRunningVisitsAndFilesEveryRow) {
    ::setenv("TAVRO_LOGIN_PASSWORD", ADMIN_PASSWORD, 1);
    // Slow pages: the first two visits are still running when the interrupt comes.
    const nlohmann::json seed = {{"device", {{"admin_password", ADMIN_PASSWORD}, {"delay_ms", 300}}},
                                 {"entries", nlohmann::json::array()}};
    std::vector<std::unique_ptr<SimulatedDevice>> devices;
    std::string text = "url,entry_name\n";
    for (int i = 0; i < 6; ++i) {
        devices.push_back(std::make_unique<SimulatedDevice>(seed));
        text += devices.back()->url() + ",스캔-" + std::to_string(i + 1) + "\n";
    }
    std::ofstream(list, std::ios::binary) << text;
    testing_support::TemporaryFolder profiles{"tavroctl-list-profiles"};
    profiles.make_tmpdir();  // the visits' browser profiles go there (the devices' seeds do not)
    ChildProcess tavroctl({TAVROCTL_PATH, "visit", "--operation", "추가", "--devices", list.string(), "--parallel", "2",
                           "--results", results.string(), "--ftp-server", "127.0.0.1", "--browser", TEST_BROWSER,
                           "--headless"});
    ::unsetenv("TAVRO_LOGIN_PASSWORD");
    const std::string first = tavroctl.read_line(std::chrono::seconds(60));
    EXPECT_NE(std::string::npos, first.find("로그인 완료")) << first;

    EXPECT_EQ(130, tavroctl.end(SIGINT));

    const std::string filed = file_text(results);
    ASSERT_EQ(0u, filed.rfind(BOM, 0)) << filed;
    const auto rows = lines_of(filed.substr(3));
    ASSERT_EQ(7u, rows.size()) << filed;
    for (int i = 0; i < 6; ++i) {
        const auto fields = csv_fields(rows[i + 1]);
        ASSERT_EQ(6u, fields.size()) << rows[i + 1];
        EXPECT_EQ(i < 2 ? "실패" : "건너뜀", fields[3]) << rows[i + 1];
        if (i >= 2) EXPECT_TRUE(devices[i]->entry("스캔-" + std::to_string(i + 1)).is_null()) << "not visited";
    }
    EXPECT_TRUE(testing_support::eventually(
        [&] {
            const auto running = testing_support::running_processes();
            return std::none_of(running.begin(), running.end(), [&](const auto& process) {
                return process.command_line.find(profiles.path().string()) != std::string::npos;
            });
        },
        std::chrono::seconds(10), "every browser of the list has ended"));
    EXPECT_TRUE(fs::is_empty(profiles.path())) << "a browser profile was left behind";
}
#endif

}  // namespace
