// Windows: another program holds the arriving upload without delete sharing, as an
// antivirus scanner does with every new file, at the moment the upload is complete.
#include <windows.h>

#include <gtest/gtest.h>

#include "server_fixture.h"
#include "testing/eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp::Right;
using ftp_test::Client;
using testing_support::eventually;

class Sharing : public ftp_test::ServerFixture {
protected:
    // Starts the holder on the folder's arriving upload; returns once it holds it.
    void hold_arriving_upload(const fs::path& folder, int milliseconds) {
        fs::path marker = temp.path() / "held";
        std::wstring line = L"\"" + fs::path(SHARING_HOLDER).wstring() + L"\" \"" + folder.wstring() + L"\" " +
                            std::to_wstring(milliseconds) + L" \"" + marker.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &holder));
        CloseHandle(holder.hThread);
        DWORD code = STILL_ACTIVE;
        ASSERT_TRUE(eventually([&] { return fs::exists(marker) || (GetExitCodeProcess(holder.hProcess, &code) && code != STILL_ACTIVE); },
                               20s, "the holder holds the upload"));
        ASSERT_TRUE(fs::exists(marker)) << "the holder ended with " << code << " without holding the upload";
    }
    ~Sharing() override {
        if (holder.hProcess) {
            WaitForSingleObject(holder.hProcess, static_cast<DWORD>(testing_support::scaled(30s).count()));
            CloseHandle(holder.hProcess);
        }
    }
    PROCESS_INFORMATION holder{};
};

TEST_F(Sharing, ACompleteScanTakesItsNameOnceTheHolderLetsGo) {
    ftp_test::UploadReports reports;
    ftp::Options options;
    options.on_upload = reports.callback();
    start(Right::CHANGE_DIRECTORY | Right::LIST | Right::STORE, options);
    Client client(port());
    client.login();
    auto data = client.open_passive();
    ASSERT_EQ(150, client.command("STOR scan.pdf").code);
    asio::write(data, asio::buffer(std::string("%PDF-1.4 all of it")));
    ASSERT_TRUE(eventually([&] {
        for (const auto& entry : fs::directory_iterator(home)) {
            std::error_code ec;
            if (fs::file_size(entry.path(), ec) == 18) return true;
        }
        return false;
    }, 10s, "the bytes arrive"));
    ASSERT_NO_FATAL_FAILURE(hold_arriving_upload(home, 1500));
    data.close();
    EXPECT_EQ(226, client.read_reply().code);
    auto all = reports.all();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(ftp::UploadEnd::STORED, all[0].end) << all[0].detail;
    EXPECT_EQ("scan.pdf", all[0].path);
    EXPECT_EQ("scan.pdf 18\n", ftp_test::snapshot(home)) << "nothing left hidden";
    EXPECT_FALSE(GetFileAttributesW((home / "scan.pdf").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace
