// The device visit against the simulated device in headless Chromium: the log lines of
// each operation, what the device holds afterwards, and the failures the user meets.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "automation/automate.h"
#include "child_process.h"
#include "receiver/embedded_ftp.h"
#include "testing/missing_tool.h"
#include "testing/refusing_port.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"
#include "visit_fixture.h"

namespace {

using Lines = std::vector<std::string>;

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

nlohmann::json without_id(nlohmann::json entry) {
    entry.erase("id");
    return entry;
}

// The device's entries as the seed gave them, for comparing with its state.
nlohmann::json stored_form(const nlohmann::json& seed_entry) {
    nlohmann::json entry = seed_entry;
    entry["email"] = "";
    return entry;
}

// --- Add -------------------------------------------------------------------------------

struct AddCase {
    const char* name;
    std::string ftp_password;
    std::vector<std::string> arguments;  // how the device behaves
};

void PrintTo(const AddCase& c, std::ostream* out) { *out << c.name; }

class AddEntry : public testing::TestWithParam<AddCase> {};

TEST_P(AddEntry, StoresAnFtpFolderDestinationWithBothPasswordFields) {
    SimulatedDevice device(device_seed(), GetParam().arguments);
    RunValues values = run_values(device, "추가", "스캔PC");
    values.ftp_password = GetParam().ftp_password;

    EXPECT_EQ(run_visit(values), success_lines("추가", "스캔PC"));

    const auto entry = device.entry("스캔PC");
    ASSERT_FALSE(entry.is_null()) << device.state().dump(2);
    EXPECT_EQ(entry["kind"], "folder");
    EXPECT_EQ(entry["protocol"], "FTP");
    EXPECT_EQ(entry["port"], "2121");
    EXPECT_EQ(entry["server"], "127.0.0.1");
    EXPECT_EQ(entry["user"], "anonymous");
    // The device refuses an entry whose two password fields differ.
    EXPECT_EQ(entry["password"], GetParam().ftp_password);
    EXPECT_EQ(device.state()["open_sessions"], 0) << "the logout did not reach the device";
}

INSTANTIATE_TEST_SUITE_P(Devices, AddEntry,
                         testing::Values(AddCase{"Password", "ftp-비밀 9", {}},
                                         AddCase{"EmptyPassword", "", {}},
                                         // Pages and wizard steps appear 1.2 s late.
                                         AddCase{"SlowDevice", "ftp-비밀 9", {"--delay-ms", "1200"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole road: the entry the visit adds makes the device's scans land in the receiver.
TEST(AddEntryAndScan, DeviceStoresItsScanInTheReceiveFolder) {
    testing_support::TemporaryFolder temporary("tavro-visit-receive");
    const std::filesystem::path folder = temporary / "in";
    EmbeddedReceiver receiver([](const std::string&) {});
    ASSERT_TRUE(receiver.start_on_any_port(folder.string(), "127.0.0.1", "127.0.0.1"));
    const std::string port = std::to_string(receiver.port());
    SimulatedDevice device(device_seed());
    RunValues values = run_values(device, "추가", "스캔PC");
    values.ftp_port = port;
    values.ftp_password = "";

    ASSERT_EQ(run_visit(values), success_lines("추가", "스캔PC"));
    const auto sent = device.send_scan("스캔PC");

    ASSERT_EQ(sent["ok"], true) << sent.dump();
    const auto stored = folder / sent["file"].get<std::string>();
    EXPECT_TRUE(std::filesystem::exists(stored)) << stored;
    EXPECT_EQ(std::filesystem::file_size(stored), sent["bytes"].get<std::uintmax_t>());
    receiver.stop();
}

// --- Modify ----------------------------------------------------------------------------

struct ModifyCase {
    const char* name;
    nlohmann::json entries;             // the device's address book; "스캔PC" is modified
    std::vector<std::string> arguments; // how the device behaves
    bool device_alerts;
};

void PrintTo(const ModifyCase& c, std::ostream* out) { *out << c.name; }

class ModifyEntry : public testing::TestWithParam<ModifyCase> {};

TEST_P(ModifyEntry, ChangesPortServerAndUserOfTheNamedEntryOnly) {
    const ModifyCase& c = GetParam();
    SimulatedDevice device(device_seed(c.entries), c.arguments);
    const RunValues values = run_values(device, "수정", "스캔PC");

    Lines expected = success_lines("수정", "스캔PC");
    if (!c.device_alerts) std::erase(expected, "알람 확인");
    EXPECT_EQ(run_visit(values), expected);

    ASSERT_TRUE(c.entries.is_array());
    for (const auto& seeded : c.entries) {
        const auto entry = without_id(device.entry(seeded["name"]));
        if (seeded["name"] != "스캔PC") {
            EXPECT_EQ(entry, stored_form(seeded)) << "another entry was changed";
            continue;
        }
        nlohmann::json changed = stored_form(seeded);
        changed["port"] = "2121";
        changed["server"] = "127.0.0.1";
        changed["user"] = "anonymous";
        // Name, protocol and password stay as they were.
        EXPECT_EQ(entry, changed);
    }
    EXPECT_EQ(device.state()["open_sessions"], 0) << "the logout did not reach the device";
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ModifyEntry,
    testing::Values(
        ModifyCase{"DeviceAlerts", address_book({folder_entry("스캔PC")}), {}, true},
        ModifyCase{"NoAlert", address_book({folder_entry("스캔PC")}), {"--no-modify-alert"}, false},
        ModifyCase{"ConfirmOnTopLevelPage", address_book({folder_entry("스캔PC")}), {"--confirm-on-top"}, true},
        ModifyCase{"SlowDevice", address_book({folder_entry("스캔PC")}), {"--delay-ms", "1200"}, true},
        ModifyCase{"EarlierRowContainsTheName", address_book({folder_entry("(구) 스캔PC", 2), folder_entry("스캔PC", 1)}), {}, true},
        // The device refuses to change several entries at once.
        ModifyCase{"OtherRowsTicked",
                   address_book({folder_entry("(구) 스캔PC", 2, true), folder_entry("스캔PC", 1), folder_entry("2층 PC", 0, true)}),
                   {}, true},
        ModifyCase{"NameCellWithIcon", address_book({folder_entry("스캔PC", 0, false, /*name_icon=*/true)}), {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's own way: a visible window (on a private X display).
TEST(ModifyEntryInAWindow, ChangesTheEntryLikeTheHeadlessVisit) {
    if (!std::filesystem::exists("/usr/bin/Xvfb")) MISSING_TOOL("Xvfb is not installed");
    ChildProcess xvfb({"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    const std::string display = ":" + xvfb.read_line(std::chrono::seconds(10));
    ::setenv("DISPLAY", display.c_str(), 1);
    SimulatedDevice device(device_seed(address_book({folder_entry("(구) 스캔PC", 2), folder_entry("스캔PC", 1)})));

    EXPECT_EQ(run_visit(run_values(device, "수정", "스캔PC"), {}, /*headless=*/false), success_lines("수정", "스캔PC"));

    EXPECT_EQ(device.entry("스캔PC")["port"], "2121");
    EXPECT_EQ(device.entry("(구) 스캔PC")["port"], "21");
    ::unsetenv("DISPLAY");
}

// --- Delete ----------------------------------------------------------------------------

struct DeleteCase {
    const char* name;
    nlohmann::json entries;  // "스캔PC" is deleted, every other entry must stay
};

void PrintTo(const DeleteCase& c, std::ostream* out) { *out << c.name; }

class DeleteEntry : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteEntry, AcceptsTheConfirmationAndRemovesTheNamedEntryOnly) {
    const DeleteCase& c = GetParam();
    nlohmann::json entries = c.entries;
    entries.push_back(folder_entry("복사실 PC", 1));
    SimulatedDevice device(device_seed(entries));

    EXPECT_EQ(run_visit(run_values(device, "삭제", "스캔PC")), success_lines("삭제", "스캔PC"));

    nlohmann::json left = nlohmann::json::array();
    const auto state = device.state();
    for (const auto& entry : state["entries"]) left.push_back(without_id(entry));
    nlohmann::json expected = nlohmann::json::array();
    for (const auto& seeded : entries)
        if (seeded["name"] != "스캔PC") expected.push_back(stored_form(seeded));
    EXPECT_EQ(left, expected);
    EXPECT_EQ(state["open_sessions"], 0) << "the logout did not reach the device";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeleteEntry,
    testing::Values(DeleteCase{"RowWithoutImages", address_book({folder_entry("스캔PC", 0)})},
                    DeleteCase{"RowWithOneImage", address_book({folder_entry("스캔PC", 1)})},
                    // The first icon selects the row; the others open the entry's details.
                    DeleteCase{"RowWithSeveralImages", address_book({folder_entry("스캔PC", 3)})},
                    DeleteCase{"CheckboxAlreadyTicked", address_book({folder_entry("스캔PC", 0, true)})},
                    DeleteCase{"EarlierRowContainsTheName", address_book({folder_entry("(구) 스캔PC", 2), folder_entry("스캔PC", 1)})},
                    // Rows the device still has ticked from earlier must not go with it.
                    DeleteCase{"OtherRowsTicked", address_book({folder_entry("(구) 스캔PC", 2, true), folder_entry("스캔PC", 1),
                                                                folder_entry("2층 PC", 0, true)})},
                    DeleteCase{"NameCellWithIcon", address_book({folder_entry("스캔PC", 1, false, /*name_icon=*/true)})}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Failures --------------------------------------------------------------------------

TEST(VisitFailure, UnreachableDeviceLogsOnlyTheNavigationError) {
    SimulatedDevice device(device_seed());
    RunValues values = run_values(device, "추가", "스캔PC");
    testing_support::RefusingPort nobody_listens;
    const std::string address = "127.0.0.1:" + std::to_string(nobody_listens.port());
    values.url = "http://" + address + "/";

    const Lines lines = run_visit(values);
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(starts_with(lines[0], "오류: ")) << lines[0];
    EXPECT_NE(lines[0].find(address), std::string::npos) << lines[0];
}

// Devices answer a wrong password with the login form again (their message on it, or in
// an alert) or with their start page, not logged in, with the message. Each is told at
// once, in the device's words, never as "로그인 완료".
class WrongPassword : public testing::TestWithParam<const char*> {};

TEST_P(WrongPassword, IsToldAtOnceWithTheDevicesMessageAndNoLoginLine) {
    SimulatedDevice device(device_seed(address_book({folder_entry("스캔PC")})), {"--login-failure", GetParam()});
    RunValues values = run_values(device, "삭제", "스캔PC");
    values.login_password = "틀린-비밀번호-5";
    const auto started = std::chrono::steady_clock::now();

    const Lines lines = run_visit(values);

    EXPECT_LT(std::chrono::steady_clock::now() - started, testing_support::scaled(std::chrono::seconds(8)));
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(starts_with(lines[0], "오류: 복합기에 로그인하지 못했습니다.")) << lines[0];
    EXPECT_NE(lines[0].find("\"로그인 사용자 이름 또는 비밀번호가 올바르지 않습니다.\""), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(values.login_password), std::string::npos) << "the password reached the log";
    EXPECT_EQ(device.state()["failed_logins"], 1);
    EXPECT_FALSE(device.entry("스캔PC").is_null());
}

INSTANTIATE_TEST_SUITE_P(Devices, WrongPassword, testing::Values("form", "alert", "home"));

// A field that declares a maxlength would keep only the start of a longer value.
struct TooLongCase {
    const char* name;
    std::string operation;
    std::vector<std::string> device;
    std::string entry_name, ftp_server;
    std::vector<std::string> said;
};

void PrintTo(const TooLongCase& c, std::ostream* out) { *out << c.name; }

class TooLongValue : public testing::TestWithParam<TooLongCase> {};

TEST_P(TooLongValue, IsRefusedBeforeItIsTypedNamingTheFieldAndItsLimit) {
    const TooLongCase& c = GetParam();
    SimulatedDevice device(device_seed(address_book({folder_entry("스캔PC")})), c.device);
    RunValues values = run_values(device, c.operation, c.entry_name);
    values.ftp_server = c.ftp_server;

    const Lines lines = run_visit(values);

    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(starts_with(lines.back(), "오류: ")) << testing::PrintToString(lines);
    for (const auto& part : c.said) EXPECT_NE(lines.back().find(part), std::string::npos) << part << " in " << lines.back();
    const auto entries = device.state()["entries"];
    ASSERT_EQ(entries.size(), 1u) << entries.dump(2);
    EXPECT_EQ(without_id(entries[0]), stored_form(folder_entry("스캔PC")));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TooLongValue,
    testing::Values(TooLongCase{"AddName", "추가", {"--maxlength", "entryNameIn=8"}, "스캔PC-3층-복사실", "127.0.0.1",
                                {"주소록 이름", "8자"}},
                    TooLongCase{"ModifyServer", "수정", {"--maxlength", "folderServerNameIn=9"}, "스캔PC",
                                "192.168.100.200", {"FTP 서버", "9자"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VisitFailure, AbsentEntryEndsAfterTheAddressBookLogsOutAndTouchesNoOther) {
    SimulatedDevice device(device_seed(address_book({folder_entry("(구) 스캔PC"), folder_entry("스캔PC 2층")})));

    const Lines lines = run_visit(run_values(device, "삭제", "스캔PC"));
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "로그인 완료");
    EXPECT_EQ(lines[1], "주소록 로딩 대기 완료");
    EXPECT_TRUE(starts_with(lines[2], "오류: ")) << lines[2];
    EXPECT_NE(lines[2].find("스캔PC"), std::string::npos) << lines[2];
    const auto state = device.state();
    EXPECT_EQ(state["entries"].size(), 2u);
    // A device with one administrator session at a time would refuse the next login.
    EXPECT_EQ(state["logouts"], 1);
    EXPECT_EQ(state["open_sessions"], 0);
}

TEST(VisitFailure, BrowserThatCannotStartStillEndsWithOneErrorLine) {
    PrivateTemporaryFolder temporary;
    Lines lines;
    VisitOptions options;
    options.browser_executable = temporary.path() / "no-such-browser";
    options.headless = true;
    RunValues values;
    values.url = "http://127.0.0.1:9/";  // never reached: the browser does not start
    values.operation = "추가";
    values.entry_name = "스캔PC";
    values.login_id = "admin";
    automate(values, [&](const std::string& line) { lines.push_back(line); }, options);
    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(starts_with(lines[0], "오류: ")) << lines[0];
    EXPECT_NE(lines[0].find("no-such-browser"), std::string::npos) << lines[0];
    EXPECT_EQ(temporary.leftovers(), Lines{});
}

TEST(VisitFailure, BrowserClosedDuringTheVisitEndsItAtTheNextStep) {
    SimulatedDevice device(device_seed(address_book({folder_entry("스캔PC")})));
    const auto started = std::chrono::steady_clock::now();

    const Lines lines = run_visit(run_values(device, "삭제", "스캔PC"),
                                  [](const std::string& line, const PrivateTemporaryFolder& temporary) {
                                      if (line == "로그인 완료") temporary.kill_browser();
                                  });

    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_TRUE(starts_with(lines[1], "오류: 브라우저 창이 닫혀서 작업을 마치지 못했습니다.")) << lines[1];
    // The closed browser fails the next step at once, not after the 30 s limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, testing_support::scaled(std::chrono::seconds(15)));
    EXPECT_FALSE(device.entry("스캔PC").is_null());
}

// tavroctl takes the passwords from these; the browser must not inherit them.
TEST(Visit, BrowserProcessesInheritNeitherPasswordVariable) {
    SimulatedDevice device(device_seed());
    const RunValues values = run_values(device, "추가", "스캔PC");
    ::setenv("TAVRO_LOGIN_PASSWORD", values.login_password.c_str(), 1);
    ::setenv("TAVRO_FTP_PASSWORD", values.ftp_password.c_str(), 1);
    int browser_processes = 0;
    std::vector<std::string> seen;

    const Lines lines = run_visit(values, [&](const std::string& line, const PrivateTemporaryFolder& temporary) {
        if (line != "로그인 완료") return;
        seen = temporary.processes_using();
        for (const int pid : temporary.process_ids_using()) {
            const std::string environment = process_file("/proc/" + std::to_string(pid) + "/environ");
            if (environment.empty()) continue;  // gone in between, or not ours to read
            ++browser_processes;
            for (const std::string& secret : {values.login_password, values.ftp_password})
                EXPECT_EQ(environment.find(secret), std::string::npos) << "process " << pid;
        }
    });
    ::unsetenv("TAVRO_LOGIN_PASSWORD");
    ::unsetenv("TAVRO_FTP_PASSWORD");

    EXPECT_EQ(lines, success_lines("추가", "스캔PC"));
    EXPECT_GT(browser_processes, 1) << "the browser and its helpers were not seen; running then: "
                                    << testing::PrintToString(seen);
}

// Chromium puts a socket below its temporary folder, whose path may not pass 107 bytes.
TEST(Visit, LongTemporaryFolderPathStillLetsTheBrowserRun) {
    SimulatedDevice device(device_seed());
    EXPECT_EQ(run_visit(run_values(device, "추가", "스캔PC"), {}, true, /*tmpdir_length=*/100),
              success_lines("추가", "스캔PC"));
}

TEST(Visit, TwoRunsInARowEachStartAFreshBrowserAndLogIn) {
    SimulatedDevice device(device_seed());
    EXPECT_EQ(run_visit(run_values(device, "추가", "스캔PC")), success_lines("추가", "스캔PC"));
    EXPECT_EQ(run_visit(run_values(device, "삭제", "스캔PC")), success_lines("삭제", "스캔PC"));

    const auto state = device.state();
    EXPECT_EQ(state["entries"], nlohmann::json::array());
    EXPECT_EQ(state["logins"], 2);
    EXPECT_EQ(state["logouts"], 2);
    EXPECT_EQ(state["open_sessions"], 0);
}

}  // namespace
