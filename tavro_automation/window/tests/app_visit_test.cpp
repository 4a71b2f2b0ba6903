// The whole road of one request in the headless toolkit: "추가" pressed against the
// simulated device in headless Chromium, the visit's lines in the log box, and a scan
// sent by the device arriving through the receiver.
#include <fstream>

#include "app_fixture.h"
#include "simulated_device.h"
#include "visit_fixture.h"

namespace {

TEST_F(AppTest, AddAgainstTheSimulatedDeviceShowsTheVisitAndTheDeviceScansIntoTheFolder) {
    SimulatedDevice device(device_seed());
    // The device's administrator password comes from the settings, as an administrator
    // would put it there; it must never reach the log.
    write_settings({{"ftp_folder", text(receive_folder)}, {"default_login_password", ADMIN_PASSWORD}});
    options.visit_options.browser_executable = TEST_BROWSER;
    options.visit_options.headless = true;
    PrivateTemporaryFolder browser_temporary;
    start({{"RICOH IM C3000 (시뮬레이터)", "127.0.0.1:" + std::to_string(device.port())}});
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

}  // namespace
