// The receiver as the window drives it: started on the start-up port, restarted only
// by a folder chosen with "찾기".
#include <fstream>

#include "app_fixture.h"
#include "ftp_test_client.h"
#include "receiver/embedded_ftp.h"
#include "testing/time_scale.h"

namespace {

// Listed, so that the start's only lines are the receiver's.
const std::vector<PrinterInfo> ONE_PRINTER = {{"RICOH IM C3000", "127.0.0.1:9"}};

// Stores a file as the anonymous user; true when the server took it.
bool upload(const std::string& port, const std::string& name, const std::string& data) {
    try {
        ftp_test::Client client(static_cast<std::uint16_t>(std::stoi(port)));
        client.login();
        return client.upload("STOR " + name, data).code == 226;
    } catch (const std::exception&) {
        return false;
    }
}

class ReceiverFolderTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        write_settings({{"ftp_folder", text(receive_folder)}});
    }
    const std::string scan = "%PDF-1.4 스캔";
};

TEST_F(ReceiverFolderTest, ReceiverStartsOnTheStartUpPortAndTakesAnUpload) {
    start(ONE_PRINTER);
    EXPECT_EQ((std::vector<std::string>{"FTP 서버 시작: 127.0.0.1:" + port_text,
                                        "수신 폴더: " + text(receive_folder)}),
              pumped_log_lines());
    ASSERT_TRUE(upload(port_text, "first.pdf", scan));
    EXPECT_EQ(scan, ftp_test::read_file(receive_folder / "first.pdf"));
}

TEST_F(ReceiverFolderTest, CancelledChoiceChangesNothing) {
    App& a = start(ONE_PRINTER);
    pumped_log_lines();
    EmbeddedReceiver* before = a.ftp_server.get();
    ASSERT_TRUE(button("찾기").click());
    ASSERT_EQ(1u, window().dialogs.size());
    EXPECT_EQ(ShownDialog::Kind::FolderChooser, window().dialogs[0].kind);
    EXPECT_EQ("FTP 저장 폴더 선택", window().dialogs[0].title);
    EXPECT_EQ(text(receive_folder), window().dialogs[0].text) << "the chooser opens at the field's folder";
    EXPECT_EQ(before, a.ftp_server.get());
    EXPECT_EQ(text(receive_folder), field("저장 폴더").text());
    EXPECT_EQ(2u, pumped_log_lines().size()) << "no line for a cancelled choice";
}

TEST_F(ReceiverFolderTest, ChosenFolderRestartsTheReceiverWithThePortFieldsCurrentText) {
    for (bool new_port_typed : {false, true}) {
        SCOPED_TRACE(new_port_typed ? "a new port typed" : "the same port, which the restart binds again");
        App& a = start(ONE_PRINTER);
        pumped_log_lines();
        // A typed folder alone moves nothing; the chosen one does, on the port typed now.
        field("저장 폴더").type(text(folder / "typed"));
        const std::string port = new_port_typed ? std::to_string(ftp_test::port_the_system_picked()) : port_text;
        field("FTP 포트").type(port);
        fs::path chosen = under(new_port_typed ? "새 폴더/스캔" : "같은 포트");
        window().folder_answers = {text(chosen)};
        ASSERT_TRUE(button("찾기").click());

        EXPECT_EQ(text(chosen), field("저장 폴더").text());
        auto lines = pumped_log_lines();
        ASSERT_EQ(4u, lines.size());
        EXPECT_EQ("FTP 서버 시작: 127.0.0.1:" + port, lines[2]);
        EXPECT_EQ("수신 폴더: " + text(chosen.lexically_normal()), lines[3]);
        EXPECT_TRUE(fs::is_directory(chosen));
        EXPECT_FALSE(fs::exists(folder / "typed"));
        ASSERT_TRUE(upload(port, "second.pdf", scan));
        EXPECT_TRUE(fs::exists(chosen / "second.pdf"));
        EXPECT_FALSE(fs::exists(receive_folder / "second.pdf"));
        // The one receiver now serves the new port. Nothing is sent to the old one: tests
        // side by side may have been given that released port, and an upload would land
        // in another test's receiver.
        ASSERT_TRUE(a.ftp_server && a.ftp_server->holds_server());
        EXPECT_EQ(std::stoi(port), a.ftp_server->port());
        EXPECT_TRUE(a.ftp_server);
        stop_program();
    }
}

// A folder or port the new receiver cannot have leaves the working one as it was, and
// the form and the settings keep naming the folder the scans still go to.
TEST_F(ReceiverFolderTest, AChoiceThatCannotBeServedKeepsTheOldReceiverAndSaysWhereScansGo) {
    fs::path file_in_the_way = folder / "a file";
    ftp_test::write_file(file_in_the_way, "x");
    // failure: what the failure line names; the taken port's line names the port, in
    // either of its two texts (Windows calls a port held exclusively refused).
    struct Case { const char* what; std::string port; fs::path chosen; std::string failure; };
    const Case cases[] = {
        {"a file in the folder's place", "", file_in_the_way, "수신 폴더를 만들 수 없습니다"},
        {"a port that is no number", "스물하나", folder / "other", "FTP 포트 번호가 올바르지 않습니다"},
        {"a port another program holds", "taken", folder / "other", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmbeddedReceiver holder([](const std::string&) {});
        ASSERT_TRUE(holder.start_on_any_port(text(folder / "holder"), "127.0.0.1"));
        write_settings({{"ftp_folder", text(receive_folder)}});
        const std::string stored = settings_file_content();
        App& a = start(ONE_PRINTER);
        pumped_log_lines();
        const EmbeddedReceiver* before = a.ftp_server.get();
        const std::string taken = std::to_string(holder.port());
        if (!c.port.empty()) field("FTP 포트").type(c.port == "taken" ? taken : c.port);
        const std::string failure = c.port == "taken" ? "포트 " + taken + "번" : c.failure;
        window().folder_answers = {text(c.chosen)};
        ASSERT_TRUE(button("찾기").click());

        auto lines = pumped_log_lines();
        ASSERT_EQ(4u, lines.size()) << testing::PrintToString(lines);
        EXPECT_EQ(0u, lines[2].rfind("FTP 서버 시작 실패: ", 0)) << lines[2];
        EXPECT_NE(std::string::npos, lines[2].find(failure)) << lines[2];
        EXPECT_EQ("수신 폴더를 바꾸지 않았습니다. 스캔은 계속 " + text(receive_folder) + "에 저장됩니다.", lines[3]);
        EXPECT_EQ(before, a.ftp_server.get()) << "the old receiver goes on";
        EXPECT_TRUE(upload(port_text, "still.pdf", scan));
        EXPECT_TRUE(fs::exists(receive_folder / "still.pdf"));
        EXPECT_EQ(text(receive_folder), field("저장 폴더").text());
        EXPECT_EQ(stored, settings_file_content());
        stop_program();
        fs::remove(receive_folder / "still.pdf");
    }
}

// The next start serves the folder chosen last, though no operation button was pressed.
TEST_F(ReceiverFolderTest, FolderFromFindIsRememberedAcrossARestart) {
    write_settings({{"ftp_folder", text(receive_folder)}, {"last_entry_name", "스캔"}});
    start(ONE_PRINTER);
    const fs::path chosen = under("고른 폴더");
    window().folder_answers = {text(chosen)};
    ASSERT_TRUE(button("찾기").click());
    EXPECT_EQ(text(chosen), load_settings().value("ftp_folder", ""));
    EXPECT_EQ("스캔", load_settings().value("last_entry_name", "")) << "the other values stay";
    stop_program();

    App& again = start(ONE_PRINTER);
    EXPECT_EQ(text(chosen), field("저장 폴더").text());
    ASSERT_TRUE(again.ftp_server);
    ASSERT_TRUE(upload(port_text, "next.pdf", scan));
    EXPECT_TRUE(fs::exists(chosen / "next.pdf"));
}

// The installed printers and the device of the last successful 추가 or 수정 come first:
// with every slot held by sessions that have just logged in (which give way to no
// unknown peer for a while), each of them still gets its greeting at once.
TEST_F(ReceiverFolderTest, InstalledPrintersAndTheRememberedDeviceGetASlotWhenAllAreTaken) {
    write_settings({{"ftp_folder", text(receive_folder)}, {"last_device_url", "http://127.0.0.9:8080/web"}});
    start({{"RICOH IM C3000", "127.0.0.8"}, {"RICOH IM C4500", "127.0.0.7:9100"}});
    const auto port = static_cast<std::uint16_t>(std::stoi(port_text));
    std::vector<std::unique_ptr<ftp_test::Client>> held;
    for (int i = 0; i < 10; ++i) {
        held.push_back(std::make_unique<ftp_test::Client>(port, "127.0.0." + std::to_string(2 + i / 3)));
        held.back()->login();
    }
    std::vector<std::unique_ptr<ftp_test::Client>> known;
    for (const char* printer : {"127.0.0.8", "127.0.0.7", "127.0.0.9"}) {
        SCOPED_TRACE(printer);
        ASSERT_NO_THROW(known.push_back(std::make_unique<ftp_test::Client>(port, printer, testing_support::scaled(5s))));
        EXPECT_EQ(220, known.back()->greeting().code);
    }
    EXPECT_THROW(ftp_test::Client(port, "127.0.0.10", 1s), std::exception) << "an unknown peer is greeted as well";
}

}  // namespace
