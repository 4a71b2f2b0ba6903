// Values a device cannot hold (control characters, a server that is no address, a name
// too long) are refused by tavroctl visit and by each row of a device list before any
// browser starts, naming the option or the column.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "commands.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "refused_values.h"
#include "testing/file_text.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"
#include "visit_arguments.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> OPTION_OF = {{"entry_name", "--entry-name"}, {"ftp_server", "--ftp-server"},
                                                      {"ftp_user", "--ftp-user"},     {"login_id", "--login-id"},
                                                      {"ftp_port", "--ftp-port"}};

VisitArguments arguments_with(const ValueCase& c) {
    VisitArguments a;
    a.operation = "추가";
    a.url = "http://127.0.0.1:9/";
    a.entry_name = "스캔";
    a.ftp_server = "127.0.0.1";
    const std::string field = c.field;
    if (field == "entry_name") a.entry_name = c.value;
    if (field == "ftp_server") a.ftp_server = c.value;
    if (field == "ftp_user") a.ftp_user = c.value;
    if (field == "login_id") a.login_id = c.value;
    if (field == "ftp_port") a.ftp_port = c.value;
    return a;
}

TEST(TavroctlRefusedValues, EachIsAUsageErrorNamingItsOptionAndNeverQuotingAControlCharacter) {
    for (const auto& c : value_cases()) {
        SCOPED_TRACE(c.what);
        try {
            const RunValues values = run_values_from(arguments_with(c));
            EXPECT_FALSE(c.refused) << "taken: nothing would stop it before the device";
        } catch (const CLI::ValidationError& e) {
            const std::string text = e.what();
            EXPECT_TRUE(c.refused) << text;
            EXPECT_NE(std::string::npos, text.find(OPTION_OF.at(c.field))) << text;
            EXPECT_LT(text.size(), 1000u) << "the value is never shown whole";
            for (const char* hidden : {"\n", "\r", "\x1b", "\u2028", "\u200B"})
                EXPECT_EQ(std::string::npos, text.find(hidden)) << text;
        }
    }
}

// An empty value is named by its option alone: tavroctl has no window's fields.
TEST(TavroctlRefusedValues, AnEmptyRequiredValueNamesItsOption) {
    for (auto [option, field] : {std::pair{"--url", &VisitArguments::url}, std::pair{"--entry-name", &VisitArguments::entry_name},
                                 std::pair{"--login-id", &VisitArguments::login_id}}) {
        SCOPED_TRACE(option);
        VisitArguments a = arguments_with({"", "entry_name", "스캔", false});
        a.*field = "";
        try {
            run_values_from(a);
            ADD_FAILURE() << "taken";
        } catch (const CLI::ValidationError& e) {
            EXPECT_EQ(std::string(option) + ": 값이 비어 있습니다. 값을 주세요.", e.what());
        }
    }
}

// The program itself: the usage error's status, and no line of a visit.
TEST(TavroctlRefusedValues, AServerWithALineBreakEndsTheCommandWithStatusTwoBeforeAnyVisit) {
    platform::ProcessOptions options;
    options.time_limit = testing_support::scaled(std::chrono::seconds(60));
    const auto result = platform::run_process(TAVROCTL_PATH,
                                              {"visit", "--operation", "추가", "--url", "http://127.0.0.1:9/",
                                               "--entry-name", "스캔", "--ftp-server", "127.0.0.1\nHOST: evil",
                                               "--browser", "no-such-browser"},
                                              options);
    EXPECT_EQ(2, result.exit_code) << result.output;
    EXPECT_NE(std::string::npos, result.error_output.find("tavroctl: FTP 서버(--ftp-server) 값에")) << result.error_output;
    EXPECT_EQ(std::string::npos, (result.output + result.error_output).find("오류: ")) << "a visit began: " << result.output;
}

std::string csv_cell(const std::string& value) {
    std::string cell = "\"";
    for (char ch : value) cell += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return cell + "\"";
}

// Every case as a row of one list: the refused rows are skipped by their lines, naming
// the column, and only the others are visited (they fail at once: no browser). An empty
// cell stands for the option's value, so the empty server is not a row's case.
TEST(TavroctlRefusedValues, ARowWithAValueTheDeviceCannotHoldIsSkippedByItsLineNamingTheColumn) {
    testing_support::TemporaryFolder temporary{"tavroctl-refused-rows"};
    const fs::path list = temporary / "devices.csv";
    std::vector<ValueCase> cases;
    for (const auto& c : value_cases())
        if (!c.value.empty()) cases.push_back(c);
    // A row begins on the line after the line breaks of the rows above it.
    std::vector<int> line_of;
    {
        std::ofstream out(list, std::ios::binary);
        out << "url,entry_name,ftp_server,ftp_user,login_id,ftp_port\n";
        int line = 2;
        for (const auto& c : cases) {
            line_of.push_back(line);
            for (std::size_t k = 0; k < c.value.size(); ++k)
                if (c.value[k] == '\n' || (c.value[k] == '\r' && (k + 1 == c.value.size() || c.value[k + 1] != '\n')))
                    ++line;
            ++line;
            std::map<std::string, std::string> row = {{"entry_name", "스캔"}, {"ftp_server", "127.0.0.1"},
                                                      {"ftp_user", "anonymous"}, {"login_id", "admin"},
                                                      {"ftp_port", "21"}};
            row[c.field] = c.value;
            out << "http://127.0.0.1:9/," << csv_cell(row["entry_name"]) << "," << csv_cell(row["ftp_server"]) << ","
                << csv_cell(row["ftp_user"]) << "," << csv_cell(row["login_id"]) << "," << csv_cell(row["ftp_port"])
                << "\n";
        }
    }
    VisitArguments a;
    a.operation = "추가";
    a.devices = platform::path_to_utf8(list);
    a.headless = true;
    a.browser = platform::path_to_utf8(temporary / "no-browser");
    const fs::path out_file = temporary / "out.txt";
    {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(out_file.string().c_str(), "wb"), std::fclose);
        EXPECT_EQ(1, run_device_list(a, CommandOutput{out.get(), out.get()}));
    }
    const std::string printed = testing_support::file_text(out_file);
    EXPECT_LT(printed.size(), 100000u) << "no value is printed whole";
    std::map<int, std::string> skipped;
    std::map<int, bool> visited;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        int number = 0;
        if (std::sscanf(line.c_str(), "%d행을 건너뜁니다: ", &number) == 1) skipped[number] = line;
        if (std::sscanf(line.c_str(), "[%d행/", &number) == 1) visited[number] = true;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const int line = line_of[i];
        EXPECT_EQ(c.refused, skipped.count(line) == 1) << printed.substr(0, 3000);
        EXPECT_EQ(!c.refused, visited[line]);
        if (c.refused) EXPECT_NE(std::string::npos, skipped[line].find(std::string(c.field) + " 열")) << skipped[line];
    }
}

}  // namespace
