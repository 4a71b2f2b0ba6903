// Linux lets a user rename a folder while an upload arrives into it (Windows holds every
// folder of an upload so that it cannot be renamed; Wine does not enforce that hold).
#include <gtest/gtest.h>

#include "server_fixture.h"
#include "testing/eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp::Right;
using testing_support::eventually;

class RenamedFolder : public ftp_test::ServerFixture {};

TEST_F(RenamedFolder, TheReportNamesWhereTheUploadReallyEnded) {
    fs::create_directories(home / "sub");
    ftp_test::UploadReports reports;
    ftp::Options options;
    options.on_upload = reports.callback();
    start(Right::CHANGE_DIRECTORY | Right::LIST | Right::STORE, options);
    ftp_test::Client client(port());
    client.login();
    auto data = client.open_passive();
    ASSERT_EQ(150, client.command("STOR sub/scan.pdf").code);
    asio::write(data, asio::buffer(std::string("%PDF")));
    ASSERT_TRUE(eventually([&] { return !fs::is_empty(home / "sub"); }, 10s, "the upload arrives"));
    fs::rename(home / "sub", home / "renamed");
    data.close();
    EXPECT_EQ(226, client.read_reply().code);
    auto all = reports.all();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ("renamed/scan.pdf", all[0].path);
    EXPECT_EQ("%PDF", ftp_test::read_file(home / "renamed" / "scan.pdf"));
}

}  // namespace
