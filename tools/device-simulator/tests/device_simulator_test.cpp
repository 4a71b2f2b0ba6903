// The simulated device on its own: logins guard the work pages, entry names are shown
// as text, and "send a scan" stores a PDF on the entry's FTP server, loopback only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <httplib.h>

#include "child_process.h"
#include "simulated_device.h"
#include "testing/missing_tool.h"
#include "testing/temporary_folder.h"
#include "testing/file_text.h"

namespace fs = std::filesystem;

namespace {

constexpr char ADMIN_PASSWORD[] = "관리-비밀";

nlohmann::json seed(const nlohmann::json& entries) {
    return {{"device", {{"admin_password", ADMIN_PASSWORD}}}, {"entries", entries}};
}

nlohmann::json ftp_entry(const std::string& name, const std::string& server, int port, const std::string& user,
                         const std::string& password) {
    return {{"name", name}, {"server", server}, {"port", std::to_string(port)}, {"user", user}, {"password", password}};
}

// pyftpdlib on a free loopback port, writing into a folder of its own.
class LoopbackFtpServer {
public:
    LoopbackFtpServer() {
        ::setenv("LOOPBACK_FTP_PASSWORD", "ftp-비밀", 1);
        server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/python3", LOOPBACK_FTP_SERVER, folder.string(), "scanner"});
        port = std::stoi(server->read_line(std::chrono::seconds(10)));
    }
    ~LoopbackFtpServer() { server.reset(); }
    std::vector<fs::path> files() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
        return found;
    }

    testing_support::TemporaryFolder temporary{"simulator-ftp"};
    const fs::path& folder = temporary.path();
    std::unique_ptr<ChildProcess> server;
    int port = 0;
};

using testing_support::file_text;

TEST(DeviceSimulator, WorkPagesNeedTheAdministratorsLogin) {
    SimulatedDevice device(seed({{{"name", "<b>스캔&PC</b>"}}}));
    httplib::Client client("127.0.0.1", device.port());

    const auto anonymous = client.Get("/admin/addressbook");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 303);

    const auto refused = client.Post("/login", "userid_work=admin&password_work=wrong", "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->has_header("Set-Cookie"));

    const auto accepted = client.Post("/login", httplib::Params{{"userid_work", "admin"}, {"password_work", ADMIN_PASSWORD}});
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->status, 303);
    const std::string cookie = accepted->get_header_value("Set-Cookie");
    const auto book = client.Get("/admin/addressbook", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(book);
    EXPECT_EQ(book->status, 200);
    EXPECT_NE(book->body.find("&lt;b&gt;스캔&amp;PC&lt;/b&gt;"), std::string::npos) << "names are shown as text";
    EXPECT_EQ(book->body.find("<b>스캔"), std::string::npos);

    const auto state = device.state();
    EXPECT_EQ(state["logins"], 1);
    EXPECT_EQ(state["failed_logins"], 1);
}

bool pyftpdlib_installed() { return std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") == 0; }

TEST(DeviceSimulator, SendsAScanAsPdfWithTheEntrysLogin) {
    if (!pyftpdlib_installed()) MISSING_TOOL("the test's FTP server needs python3-pyftpdlib");
    LoopbackFtpServer ftp;
    SimulatedDevice device(seed({ftp_entry("스캔PC", "127.0.0.1", ftp.port, "scanner", "ftp-비밀"),
                                 ftp_entry("익명", "localhost", ftp.port, "anonymous", ""),
                                 ftp_entry("틀린 비밀번호", "127.0.0.1", ftp.port, "scanner", "not-the-password")}));

    for (const char* name : {"스캔PC", "익명"}) {
        const auto sent = device.send_scan(name);
        ASSERT_EQ(sent["ok"], true) << sent.dump();
        const fs::path stored = ftp.folder / sent["file"].get<std::string>();
        const std::string pdf = file_text(stored);
        EXPECT_EQ(pdf.size(), sent["bytes"].get<std::size_t>());
        EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
        EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
        // The cross-reference table points at the objects.
        const auto xref = std::stoul(pdf.substr(pdf.find("startxref\n") + 10));
        EXPECT_EQ(pdf.compare(xref, 4, "xref"), 0);
        EXPECT_EQ(pdf.compare(std::stoul(pdf.substr(xref + 29, 10)), 7, "1 0 obj"), 0);
    }

    const auto refused = device.send_scan("틀린 비밀번호");
    EXPECT_EQ(refused["ok"], false);
    EXPECT_NE(refused["error"].get<std::string>().find("PASS"), std::string::npos) << refused.dump();
    EXPECT_EQ(refused.dump().find("not-the-password"), std::string::npos) << "the password reached the error text";
    EXPECT_EQ(ftp.files().size(), 2u);
    EXPECT_EQ(device.state()["scans"].size(), 3u);
}

TEST(DeviceSimulator, SendsScansToLoopbackAddressesOnly) {
    nlohmann::json entries = nlohmann::json::array();
    for (const char* server : {"192.168.0.100", "10.0.0.1", "0.0.0.0", "128.0.0.1", "example.com", "::1", ""})
        entries.push_back(ftp_entry(std::string("to ") + server, server, 21, "anonymous", ""));
    SimulatedDevice device(seed(entries));

    for (const auto& entry : entries) {
        const auto sent = device.send_scan(entry["name"]);
        EXPECT_EQ(sent["ok"], false) << entry["server"];
        EXPECT_NE(sent["error"].get<std::string>().find("loopback"), std::string::npos) << sent.dump();
    }
}

TEST(DeviceSimulator, ResetBringsBackTheSeed) {
    SimulatedDevice device(seed({{{"name", "스캔PC"}}}));
    httplib::Client client("127.0.0.1", device.port());
    const auto login = client.Post("/login", httplib::Params{{"userid_work", "admin"}, {"password_work", ADMIN_PASSWORD}});
    const std::string cookie = login->get_header_value("Set-Cookie");
    client.Post("/admin/addressbook/delete", {{"Cookie", cookie.substr(0, cookie.find(';'))}}, "entry=1",
                "application/x-www-form-urlencoded");
    EXPECT_EQ(device.state()["entries"].size(), 0u);

    client.Post("/reset");
    const auto state = device.state();
    ASSERT_EQ(state["entries"].size(), 1u);
    EXPECT_EQ(state["entries"][0]["name"], "스캔PC");
    EXPECT_EQ(state["logins"], 0);
    EXPECT_EQ(state["open_sessions"], 0);
}

}  // namespace
