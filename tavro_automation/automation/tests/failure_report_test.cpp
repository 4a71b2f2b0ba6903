// The report's files: what goes into each, and that no secret does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "automation/failure_report.h"
#include "testing/temporary_folder.h"
#include "testing/file_text.h"

namespace {

namespace fs = std::filesystem;

using testing_support::file_text;

TEST(FailureReport, EveryFileIsFreeOfTheSecretsAlsoAsHtmlWritesThem) {
    const testing_support::TemporaryFolder temporary("failure-report");
    const fs::path reports = temporary / "reports";
    const std::string secret = "a<b>\"&c-비밀";
    FailureReport report;
    report.screenshot_png = std::string("\x89PNG\r\n\x1a\n", 8);
    report.documents = {{"", "http://127.0.0.1/", "<p>" + secret + "</p><p>a&lt;b&gt;\"&amp;c-비밀</p>"},
                        {"work", "http://127.0.0.1/w?k=--x",
                         "<input value=\"a&lt;b&gt;&quot;&amp;c-비밀\"><input value=\"a<b>&quot;&amp;c-비밀\">"}};
    report.lines = {{std::chrono::system_clock::now(), "로그인 완료"}, {std::chrono::system_clock::now(), "오류: " + secret}};
    report.missing = {"no HTML: " + secret};

    const fs::path folder = write_failure_report(reports, report, {"", secret}, 0);

    EXPECT_EQ(folder.parent_path(), reports);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
        const std::string content = file_text(entry.path());
        EXPECT_EQ(content.find("비밀"), std::string::npos) << entry.path() << ": " << content;
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"frame-1.html", "log.txt", "page.html", "screenshot.png"}));
    EXPECT_EQ(file_text(folder / "screenshot.png"), *report.screenshot_png);
    const std::string frame = file_text(folder / "frame-1.html");
    EXPECT_EQ(frame.find("--x"), std::string::npos) << "the origin comment stays a comment: " << frame;
    EXPECT_NE(frame.find("<input value=\"********\"><input value=\"********\">"), std::string::npos) << frame;
    const std::string log = file_text(folder / "log.txt");
    EXPECT_NE(log.find("  로그인 완료\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  오류: ********\n"), std::string::npos) << log;
}

}  // namespace

namespace {

// A secret whose characters the page spreads over elements is masked where the text
// runs hold it, however the tags between them are written; the markup stays whole.
TEST(FailureReport, SecretSpreadOverElementsIsMaskedAndTheMarkupKept) {
    const testing_support::TemporaryFolder temporary("failure-report-split");
    const std::string secret = "Pa ss'\"<&\xC3\xA9@1";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<p><b>Pa ss'&quot;</b><i>&lt;&amp;\xC3\xA9@1</i></p>", "<p><b>********</b><i></i></p>"},
        {"<p><b title=\"x>y\">Pa ss</b><i class='a>b'>'\"&lt;&amp;\xC3\xA9@1</i></p>",
         "<p><b title=\"x>y\">********</b><i class='a>b'></i></p>"},
        {"<p>Pa<!-- > -->&nbsp;ss</p><p>Pa<span> </span>ss'\"&lt;&amp;\xC3\xA9@1!</p>",
         "<p>Pa<!-- > -->&nbsp;ss</p><p>********<span></span>!</p>"},
    };
    for (const auto& [html, expected] : cases) {
        FailureReport report;
        report.documents = {{"", "http://127.0.0.1/", html}};
        const fs::path folder = write_failure_report(temporary / "reports", report, {secret}, 0);
        const std::string page = file_text(folder / "page.html");
        EXPECT_EQ(page.substr(page.find('\n') + 1), expected) << html;
    }
}

}  // namespace
