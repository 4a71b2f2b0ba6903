// A failed visit's report, against a page of the test's own that echoes the password in
// every spelling a page can hold it in: no file keeps any of them, nor a script, nor a
// field's value; the files are the user's only, and a link is never written through.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include <httplib.h>

#include "automation/automate.h"
#include "automation/failure_report.h"
#include "testing/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr char LOGIN_ID[] = "admin";
constexpr char PASSWORD[] = "Pa ss'\"<&\xC3\xA9@1";  // Pa ss'"<&é@1
// The password as pages and their addresses hold it, written out by hand.
const std::vector<std::string> SPELLINGS = {
    "Pa ss'\"<&\xC3\xA9@1",                   // as typed
    "Pa ss'&quot;&lt;&amp;\xC3\xA9@1",        // HTML-escaped
    "Pa+ss%27%22%3C%26%C3%A9%401",            // a form's query
    "Pa%20ss%27%22%3C%26%C3%A9%401",          // an address, space as %20
    "Pa%20ss'%22%3C%26%C3%A9%401",            // encodeURIComponent
    "Pa ss'\\\"<&\\u00e9@1",                  // JSON, ASCII only
    "YWRtaW46UGEgc3MnIjwmw6lAMQ==",           // base64 of admin:Pa ss'"<&é@1
    "Pa%20ss%27%22%3C&%C3%A9@1",              // the browser's own address of it typed raw
    "Pa%20ss'%22%3C&amp;%C3%A9@1",            // encodeURI, as an attribute holds it
    "Pa ss\\u0027\\u0022\\u003C\\u0026\\u00e9@1",  // JSON with every markup character escaped
    "YWRtaW46UGEgc3MnIjwmw6lAMQ",             // base64 without its padding
};
constexpr char HIDDEN_SECRET[] = "smtp-secret-4410";
constexpr char SCRIPT_SECRET[] = "script-secret-8127";

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The device's pages, as far as the visit gets: its login form asks for the password in a
// text field, and the page after it echoes the password (in the work frame's address too)
// and holds two "장치 관리" links, so the visit fails at once there.
class EchoingSite {
public:
    EchoingSite() {
        server.Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><html><frameset rows=\"30,*\"><frame title=\"머리글 영역\" "
                                 "src=\"/header\"><frame name=\"work\" src=\"/blank\"></frameset></html>",
                                 "text/html; charset=utf-8");
        });
        server.Get("/header", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><meta charset=utf-8><a href=\"/login\" target=\"_top\">로그인</a> "
                                 "<a href=\"#\">로그아웃</a>",
                                 "text/html; charset=utf-8");
        });
        server.Get("/blank", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><p>-</p>", "text/html");
        });
        server.Get("/login", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!doctype html><meta charset=utf-8><form action=\"/home\">"
                                 "<input name=\"userid_work\"><input type=\"text\" name=\"password_work\">"
                                 "<button type=\"submit\">로그인</button></form>",
                                 "text/html; charset=utf-8");
        });
        server.Get("/home", [](const httplib::Request& request, httplib::Response& response) {
            // The work frame's address holds the password as the form sent it.
            // and, typed raw into an address by the device's script, as the browser encodes it.
            const std::string query = "userid_work=admin&password_work=" + SPELLINGS[2] + "&raw=" + SPELLINGS[1];
            (void)request;
            response.set_content("<!doctype html><html><frameset rows=\"30,*\"><frame title=\"머리글 영역\" "
                                 "src=\"/header\"><frame name=\"work\" src=\"/work?" + query +
                                     "\"></frameset></html>",
                                 "text/html; charset=utf-8");
        });
        server.Get("/work", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                std::string("<!doctype html><meta charset=utf-8>") +
                    "<a href=\"/next?password_work=" + SPELLINGS[2] + "\">장치 관리</a>"
                    "<a href=\"/next?p=" + SPELLINGS[3] + "&q=" + SPELLINGS[4] + "\">장치 관리</a>"
                    "<p>환영합니다 " + SPELLINGS[1] + "</p>"
                    "<pre>{\"password\": \"" + "Pa ss'\\\"&lt;&amp;\\u00e9@1" + "\"}</pre>"
                    "<p>Authorization: Basic " + SPELLINGS[6] + "</p>"
                    "<a href=\"/next?" + SPELLINGS[8] + "\">-</a><p>" + SPELLINGS[9] + " " + SPELLINGS[10] + "</p>"
                    "<p><b>Pa ss'&quot;</b><i>&lt;&amp;\xC3\xA9@1</i></p>"
                    "<input type=\"hidden\" name=\"smtp_password\" value=\"" + HIDDEN_SECRET + "\">"
                    "<input type=\"text\" name=\"again\" id=\"again\">"
                    "<script>var login = {\"password\": \"" + SPELLINGS[5] + "\", \"other\": \"" + SCRIPT_SECRET +
                    "\"}; document.getElementById('again').value = login.password;</script>",
                "text/html; charset=utf-8");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~EchoingSite() {
        server.stop();
        thread.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

private:
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

mode_t mode_of(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 0777;
}

TEST(FailureReportOfAVisit, HoldsThePasswordInNoSpellingNoScriptNoFieldValueAndIsTheUsersOnly) {
    EchoingSite site;
    const testing_support::TemporaryFolder temporary("report-secrets");
    RunValues values;
    values.url = site.url();
    values.operation = "삭제";
    values.entry_name = "스캔PC";
    values.login_id = LOGIN_ID;
    values.login_password = PASSWORD;
    VisitOptions options;
    options.browser_executable = TEST_BROWSER;
    options.headless = true;
    options.report_folder = temporary / "reports";
    std::vector<std::string> lines;

    automate(values, [&](const std::string& line) { lines.push_back(line); }, options);

    ASSERT_FALSE(lines.empty());
    // The lines the user sees quote the device's page too.
    for (const auto& line : lines)
        for (const char* kept : {"Pa ss", "Pa+ss", "Pa%20ss", "YWRtaW46UGEgc3MnIjwmw6lAMQ"})
            EXPECT_EQ(line.find(kept), std::string::npos) << line;
    ASSERT_EQ(lines.back().rfind("진단 자료: ", 0), 0u) << testing::PrintToString(lines);
    const fs::path folder = options.report_folder / lines.back().substr(std::string("진단 자료: ").size()).substr(
                                                        options.report_folder.string().size() + 1);
    EXPECT_EQ(mode_of(folder), 0700u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(mode_of(entry.path()), 0600u) << entry.path();
        const std::string content = file_text(entry.path());
        for (const auto& spelling : SPELLINGS)
            EXPECT_EQ(content.find(spelling), std::string::npos) << entry.path() << " holds " << spelling << ":\n"
                                                                  << content;
        for (const char* kept : {HIDDEN_SECRET, SCRIPT_SECRET, "<script", "Pa ss", "Pa+ss", "Pa%20ss"})
            EXPECT_EQ(content.find(kept), std::string::npos) << entry.path() << " holds " << kept << ":\n" << content;
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "screenshot.png"), names.end()) << testing::PrintToString(names);
    std::string work;
    for (const auto& name : names)
        if (name.rfind("frame-", 0) == 0 && file_text(folder / name).find("환영합니다") != std::string::npos)
            work = file_text(folder / name);
    ASSERT_FALSE(work.empty()) << testing::PrintToString(names);
    EXPECT_NE(work.find("<input type=\"hidden\" name=\"smtp_password\">"), std::string::npos) << work;
    EXPECT_NE(work.find("<p><b>********</b><i></i></p>"), std::string::npos) << "split over two elements: " << work;
}

// A planted link where the report's folder goes (a device list's row folder) or where
// the reports are kept is refused, and nothing is written where it points.
TEST(FailureReport, ALinkWhereAFolderGoesIsAnErrorNotADestination) {
    const testing_support::TemporaryFolder temporary("report-link");
    const fs::path elsewhere = temporary / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(temporary / "reports");
    fs::create_directory_symlink(elsewhere, temporary / "reports" / "2행");
    FailureReport report;
    report.lines = {{std::chrono::system_clock::now(), "오류: x"}};

    EXPECT_THROW(write_failure_report(temporary / "reports" / "2행", report, {}, 0), std::runtime_error);

    EXPECT_TRUE(fs::is_empty(elsewhere));
    const fs::path made = write_failure_report(temporary / "fresh", report, {}, 0);
    EXPECT_EQ(mode_of(temporary / "fresh"), 0700u) << "a reports folder made for the report";
    EXPECT_EQ(mode_of(made / "log.txt"), 0600u);
}

}  // namespace
