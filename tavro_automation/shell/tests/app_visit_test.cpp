// The whole road of one request in the headless toolkit: "추가" pressed against the
// simulated device in headless Chromium, the visit's lines in the log box, and a scan
// sent by the device arriving through the receiver.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "app_fixture.h"
#include "environment/settings.h"
#include "ftp_test_client.h"
#include "simulated_device.h"
#include "test_certificate.h"
#include "testing/refusing_port.h"
#include "tray/tray_icon.h"
#include "visit_fixture.h"

namespace {

// Runs visit in headless Chromium; the device's administrator password comes from the
// settings, as an administrator would put it there, and must never reach the log.
class AppVisitTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        options.visit_options.browser_executable = TEST_BROWSER;
        options.visit_options.headless = true;
    }
    void write_settings_with_password(nlohmann::ordered_json settings) {
        settings["ftp_folder"] = text(receive_folder);
        settings["default_login_password"] = ADMIN_PASSWORD;
        write_settings(settings);
    }
    static PrinterInfo listed(const SimulatedDevice& device) {
        return {"RICOH IM C3000 (시뮬레이터)", "127.0.0.1:" + std::to_string(device.port())};
    }
    PrivateTemporaryFolder browser_temporary;
};

TEST_F(AppVisitTest, AddAgainstTheSimulatedDeviceShowsTheVisitAndTheDeviceScansIntoTheFolder) {
    SimulatedDevice device(device_seed());
    write_settings_with_password(nlohmann::ordered_json::object());
    start({listed(device)});
    const std::string entry_name = "스캔-홍길동";
    ASSERT_TRUE(field("주소록 이름").type(entry_name));
    window().yes_no_answers = {true};

    ASSERT_TRUE(button("추가").click());
    EXPECT_FALSE(operation_buttons_enabled());
    wait_for_run_end(120s);

    auto lines = pumped_log_lines();
    auto expected = success_lines("추가", entry_name);
    ASSERT_GE(lines.size(), 2 + expected.size()) << testing::PrintToString(lines);
    EXPECT_EQ("FTP 서버 시작: 127.0.0.1:" + port_text, lines[0]);
    EXPECT_EQ(expected, std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()));
    for (const auto& line : lines) EXPECT_EQ(std::string::npos, line.find(ADMIN_PASSWORD)) << line;

    auto entry = device.entry(entry_name);
    ASSERT_FALSE(entry.is_null()) << device.state().dump(2);
    EXPECT_EQ("127.0.0.1", entry["server"]);
    EXPECT_EQ(port_text, entry["port"]);
    EXPECT_EQ("anonymous", entry["user"]);

    auto sent = device.send_scan(entry_name);
    ASSERT_TRUE(sent["ok"].get<bool>()) << sent.dump(2);
    fs::path arrived = receive_folder / sent["file"].get<std::string>();
    ASSERT_TRUE(fs::exists(arrived));
    EXPECT_EQ(sent["bytes"].get<std::size_t>(), fs::file_size(arrived));
}

// A refused login points where the password came from: the settings file that an
// administrator filled, or the sub-form the user typed it into.
TEST_F(AppVisitTest, ARefusedLoginNamesWhereThePasswordCameFrom) {
    struct Case {
        const char* what;
        bool typed;
        const char* named;
        const char* not_named;
    };
    const Case cases[] = {
        {"from the settings file", false, "default_login_password", "직접 입력"},
        {"typed into the sub-form", true, "'로그인 정보 직접 입력'의 ID와 비밀번호를", "default_login_password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedDevice device(device_seed());
        write_settings({{"ftp_folder", text(receive_folder)}, {"default_login_password", "틀린-비밀-1"}});
        App& a = start({listed(device)});
        ASSERT_TRUE(field("주소록 이름").type("스캔"));
        if (c.typed) {
            static_cast<HeadlessCheckBox*>(a.login_custom)->click();
            static_cast<HeadlessField*>(a.login_id)->type("admin");
            static_cast<HeadlessField*>(a.login_password)->type("틀린-비밀-2");
        }
        window().yes_no_answers = {true};
        ASSERT_TRUE(button("추가").click());
        wait_for_run_end(120s);
        const auto lines = pumped_log_lines();
        const auto error = std::find_if(lines.begin(), lines.end(),
                                        [](const std::string& l) { return l.rfind("오류: 복합기에 로그인하지 못했습니다.", 0) == 0; });
        ASSERT_NE(lines.end(), error) << testing::PrintToString(lines);
        EXPECT_NE(std::string::npos, error->find(c.named)) << *error;
        EXPECT_EQ(std::string::npos, error->find(c.not_named)) << *error;
        stop_program();
    }
}

// A new port typed before 추가: the receiver moves there before the browser opens, the
// device's scans reach it, and the next start listens on that port again.
TEST_F(AppVisitTest, AddWithANewPortMovesTheReceiverThereAndTheNextStartListensOnIt) {
    SimulatedDevice device(device_seed());
    write_settings_with_password(nlohmann::ordered_json::object());
    start({listed(device)});
    const std::string old_port = port_text;
    const std::string new_port = std::to_string(ftp_test::port_the_system_picked());
    const std::string entry_name = "스캔-포트";
    ASSERT_TRUE(field("주소록 이름").type(entry_name));
    ASSERT_TRUE(field("FTP 포트").type(new_port));
    window().yes_no_answers = {true};
    ASSERT_TRUE(button("추가").click());
    wait_for_run_end(120s);

    auto lines = pumped_log_lines();
    auto moved = std::find(lines.begin(), lines.end(), "FTP 서버 시작: 127.0.0.1:" + new_port);
    auto visit_began = std::find(lines.begin(), lines.end(), "로그인 완료");
    ASSERT_NE(lines.end(), moved) << testing::PrintToString(lines);
    EXPECT_LT(moved - lines.begin(), visit_began - lines.begin()) << "the receiver moves before the visit";
    EXPECT_EQ(VISIT_SUCCESS_LINE, lines.back());
    EXPECT_EQ(new_port, device.entry(entry_name)["port"]);
    auto sent = device.send_scan(entry_name);
    ASSERT_TRUE(sent["ok"].get<bool>()) << sent.dump(2);
    EXPECT_TRUE(fs::exists(receive_folder / sent["file"].get<std::string>()));

    stop_program();
    start();
    EXPECT_EQ(new_port, port_text);
    lines = pumped_log_lines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "FTP 서버 시작: 127.0.0.1:" + new_port))
        << testing::PrintToString(lines);
    sent = device.send_scan(entry_name);
    ASSERT_TRUE(sent["ok"].get<bool>()) << sent.dump(2);
    EXPECT_TRUE(fs::exists(receive_folder / sent["file"].get<std::string>()));
    EXPECT_NE(old_port, new_port);
}

// A device whose certificate changed since the last visit: the visit stops, the window
// asks whether the new certificate is right, and yes runs the same visit again with it.
TEST_F(AppVisitTest, ChangedDeviceCertificateIsAskedAboutAndYesRunsTheVisitAgainTrustingIt) {
    const TestCertificate first = make_test_certificate(receive_folder.parent_path(), "first");
    const TestCertificate second = make_test_certificate(receive_folder.parent_path(), "second");
    auto https = [](const TestCertificate& certificate) {
        return std::vector<std::string>{"--https", "only", "--https-certificate", certificate.certificate.string(),
                                        "--https-key", certificate.key.string()};
    };
    const std::string entry_name = "스캔-인증서";
    write_settings_with_password(nlohmann::ordered_json::object());
    {
        SimulatedDevice device(device_seed(address_book({folder_entry(entry_name)})), https(first));
        VisitOptions visit_options = options.visit_options;
        visit_options.certificates_file = SETTINGS_FILE.parent_path() / "tavro_certificates.json";
        automate(run_values(device, "삭제", entry_name), {}, visit_options);
        ASSERT_TRUE(device.entry(entry_name).is_null()) << "the first certificate was remembered";
    }
    SimulatedDevice device(device_seed(address_book({folder_entry(entry_name)})), https(second));
    start({listed(device)});
    ASSERT_TRUE(field("주소록 이름").type(entry_name));
    window().yes_no_answers = {true, true};

    ASSERT_TRUE(button("삭제").click());
    wait_for_run_end(120s);

    auto lines = pumped_log_lines();
    const auto stopped = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("의 인증서가 지난번에 기억한 인증서와 다릅니다.") != std::string::npos;
    });
    ASSERT_NE(lines.end(), stopped) << testing::PrintToString(lines);
    EXPECT_NE(std::string::npos, stopped->find("이어서 묻는 창에서 '예'를 눌러")) << *stopped;
    EXPECT_NE(lines.end(), std::find_if(stopped, lines.end(), [](const std::string& line) {
                  return line.find("의 인증서를 기억했습니다 (SHA-256 ") != std::string::npos;
              }));
    EXPECT_EQ(VISIT_SUCCESS_LINE, lines.back());
    const auto& dialogs = window().dialogs;
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ("복합기 인증서 확인", dialogs.back().title);
    EXPECT_NE(std::string::npos, dialogs.back().text.find("'예'를 누르세요")) << dialogs.back().text;
    EXPECT_TRUE(device.entry(entry_name).is_null());
}

// The device's entry still names this PC's old address: the notice's repair, answered
// yes, modifies it with the new address, and what the entry holds is remembered.
TEST_F(AppVisitTest, RepairAfterAnAddressChangeModifiesTheRememberedEntryWithTheNewAddress) {
    const std::string entry_name = "스캔-이전주소";
    nlohmann::json old_entry = folder_entry(entry_name);
    old_entry["server"] = "10.0.0.7";
    SimulatedDevice device(device_seed(address_book({old_entry})));
    const PrinterInfo printer = listed(device);
    write_settings_with_password({{"last_ftp_server", "10.0.0.7"},
                                  {"last_entry_name", entry_name},
                                  {"last_device_url", "http://" + printer.IP},
                                  {"last_device_entry_name", entry_name}});
    start({{"Printer A", "127.0.0.5"}, printer}, {"--startup"});
    ASSERT_TRUE(pump_until(
        [&] { return app->tray_icon && !static_cast<tray::HeadlessTrayIcon&>(*app->tray_icon).notices().empty(); },
        5s));
    window().yes_no_answers = {true};
    static_cast<tray::HeadlessTrayIcon&>(*app->tray_icon).click_notice();
    ASSERT_TRUE(pump_until([&] { return !operation_buttons_enabled(); }, 5s));
    wait_for_run_end(120s);

    auto lines = pumped_log_lines();
    EXPECT_EQ(VISIT_SUCCESS_LINE, lines.back()) << testing::PrintToString(lines);
    auto entry = device.entry(entry_name);
    EXPECT_EQ("127.0.0.1", entry["server"]) << entry.dump(2);
    EXPECT_EQ(port_text, entry["port"]);
    for (const auto& line : lines) EXPECT_EQ(std::string::npos, line.find(ADMIN_PASSWORD)) << line;
    auto stored = load_settings();
    EXPECT_EQ("127.0.0.1", stored.value("last_ftp_server", ""));
    EXPECT_EQ(port_text, stored.value("ftp_port", ""));
    EXPECT_EQ("http://" + printer.IP, stored.value("last_device_url", ""));
}

// A failed visit leaves its report in "reports" beside the settings file and names it
// after the error line; of the reports there the 10 newest stay, and nothing else goes.
TEST_F(AppTest, FailedVisitLeavesItsReportBesideTheSettingsKeepingTheTenNewest) {
    testing_support::RefusingPort nobody_listens;
    const std::string address = "127.0.0.1:" + std::to_string(nobody_listens.port());
    write_settings({{"ftp_folder", text(receive_folder)}});
    options.visit_options.browser_executable = TEST_BROWSER;
    options.visit_options.headless = true;
    const fs::path reports = SETTINGS_FILE.parent_path() / "reports";
    for (int i = 0; i < 10; ++i) fs::create_directories(reports / ("20200101-00000" + std::to_string(i) + "-000"));
    fs::create_directories(reports / "메모");
    PrivateTemporaryFolder browser_temporary;
    start({{"RICOH IM C3000 (꺼짐)", address}});
    ASSERT_TRUE(field("주소록 이름").type("스캔PC"));
    window().yes_no_answers = {true};

    ASSERT_TRUE(button("추가").click());
    wait_for_run_end(120s);

    const auto lines = pumped_log_lines();
    ASSERT_GE(lines.size(), 2u) << testing::PrintToString(lines);
    const std::string& error = lines[lines.size() - 2];
    EXPECT_EQ(0u, error.rfind("오류: 복합기(" + address + ")에 연결할 수 없습니다.", 0)) << error;
    EXPECT_NE(std::string::npos, error.find("선택한 복합기의 주소")) << "the window's own advice: " << error;
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(reports)) left.insert(entry.path().filename().string());
    EXPECT_EQ(11u, left.size()) << testing::PrintToString(left);
    EXPECT_EQ(0u, left.count("20200101-000000-000")) << "the oldest goes";
    EXPECT_EQ(1u, left.count("메모")) << "what is not a report stays";
    const std::string newest = *std::prev(left.find("메모"));
    EXPECT_EQ("진단 자료: " + (reports / newest).string(), lines.back());
    EXPECT_TRUE(fs::exists(reports / newest / "log.txt"));
}

}  // namespace
