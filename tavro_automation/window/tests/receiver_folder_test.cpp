// The receiver as the window drives it: started on the start-up port, restarted only
// by a folder chosen with "찾기".
#include <fstream>

#include "app_fixture.h"
#include "platform/process.h"
#include "receiver/embedded_ftp.h"

namespace {

// Stores a file by anonymous FTP with curl; true when the server took it.
bool upload(const std::string& port, const fs::path& file, const std::string& name) {
    platform::ProcessOptions limited;
    limited.time_limit = std::chrono::seconds(15);
    auto result = platform::run_process(
        "curl", {"--silent", "--show-error", "--max-time", "10", "--upload-file", file.string(),
                 "ftp://127.0.0.1:" + port + "/" + name},
        limited);
    return result.started && !result.timed_out && result.exit_code == 0;
}

class ReceiverFolderTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        write_settings(R"({"ftp_folder": ")" + receive_folder.generic_string() + R"("})");
        scan = folder / "scan.pdf";
        std::ofstream(scan, std::ios::binary) << "%PDF-1.4 스캔";
    }
    fs::path scan;
};

TEST_F(ReceiverFolderTest, ReceiverStartsOnTheStartUpPortAndTakesAnUpload) {
    start();
    EXPECT_EQ((std::vector<std::string>{"FTP 서버 시작: 127.0.0.1:" + port_text,
                                        "수신 폴더: " + receive_folder.generic_string()}),
              pumped_log_lines());
    ASSERT_TRUE(upload(port_text, scan, "first.pdf"));
    EXPECT_TRUE(fs::exists(receive_folder / "first.pdf"));
}

TEST_F(ReceiverFolderTest, CancelledChoiceChangesNothing) {
    App& a = start();
    pumped_log_lines();
    EmbeddedReceiver* before = a.ftp_server.get();
    ASSERT_TRUE(button("찾기").click());
    ASSERT_EQ(1u, window().dialogs.size());
    EXPECT_EQ(ShownDialog::Kind::FolderChooser, window().dialogs[0].kind);
    EXPECT_EQ("FTP 저장 폴더 선택", window().dialogs[0].title);
    EXPECT_EQ(before, a.ftp_server.get());
    EXPECT_EQ(receive_folder.generic_string(), field("저장 폴더").text());
    EXPECT_EQ(2u, pumped_log_lines().size()) << "no line for a cancelled choice";
}

TEST_F(ReceiverFolderTest, ChosenFolderRestartsTheReceiverWithThePortFieldsCurrentText) {
    App& a = start();
    pumped_log_lines();
    // A typed folder alone moves nothing; the chosen one does, on the port typed now.
    field("저장 폴더").type((folder / "typed").generic_string());
    std::string new_port = std::to_string(free_port());
    field("FTP 포트").type(new_port);
    fs::path chosen = folder / "새 폴더" / "스캔";
    window().folder_answers = {chosen.generic_string()};
    ASSERT_TRUE(button("찾기").click());

    EXPECT_EQ(chosen.generic_string(), field("저장 폴더").text());
    auto lines = pumped_log_lines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("FTP 서버 시작: 127.0.0.1:" + new_port, lines[2]);
    EXPECT_EQ("수신 폴더: " + chosen.generic_string(), lines[3]);
    EXPECT_TRUE(fs::is_directory(chosen));
    EXPECT_FALSE(fs::exists(folder / "typed"));
    ASSERT_TRUE(upload(new_port, scan, "second.pdf"));
    EXPECT_TRUE(fs::exists(chosen / "second.pdf"));
    EXPECT_FALSE(upload(port_text, scan, "old.pdf")) << "the old port is closed";
    EXPECT_TRUE(a.ftp_server);
}

TEST_F(ReceiverFolderTest, ChosenFolderWithABadPortStopsTheReceiverAndSaysWhy) {
    App& a = start();
    pumped_log_lines();
    field("FTP 포트").type("스물하나");
    window().folder_answers = {(folder / "other").generic_string()};
    ASSERT_TRUE(button("찾기").click());
    EXPECT_FALSE(a.ftp_server);
    auto lines = pumped_log_lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(0u, lines[2].rfind("FTP 서버 시작 실패: ", 0)) << lines[2];
    EXPECT_FALSE(upload(port_text, scan, "none.pdf")) << "no server runs";
    EXPECT_EQ((folder / "other").generic_string(), field("저장 폴더").text());
}

}  // namespace
