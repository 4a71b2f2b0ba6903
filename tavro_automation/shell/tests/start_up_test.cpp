// The program as it comes up: the form's start values, --startup, the log pump.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "app_fixture.h"
#include "environment/settings.h"
#include "receiver/embedded_ftp.h"
#include "tray/tray_icon.h"

namespace {

// Listed, so that the start's only lines are the receiver's.
const std::vector<PrinterInfo> ONE_PRINTER = {{"RICOH IM C3000", "127.0.0.1:9"}};
const std::vector<PrinterInfo> THREE_WITH_RICOH_LAST = {
    {"사무실 레이저", "10.1.1.1"}, {"2층 복사기", "10.1.1.2"}, {"ricoh MP C3004 (3층)", "10.1.1.3"}};

TEST_F(AppTest, WindowAndFormStartFromTheDefaultsWithoutASettingsFile) {
    App& a = start();
    EXPECT_EQ("Tavro", window().title());
    EXPECT_EQ(std::make_pair(440, 560), window().requested_size());
    EXPECT_FALSE(window().icon()) << "no icon file beside the test program: the default icon stays";

    EXPECT_EQ((std::vector<std::string>{"url", "entry_name", "ftp_server", "ftp_port", "operation", "ftp_folder"}),
              a.vars.keys());
    EXPECT_EQ("http://127.0.0.1", a.vars.get("url")) << "no printer: the default device address";
    EXPECT_EQ("", field("주소록 이름").text());
    EXPECT_EQ("127.0.0.1", field("FTP 서버").text()) << "the local address on the route to the device";
    ASSERT_TRUE(a.ftp_server);
    EXPECT_EQ(std::to_string(a.ftp_server->port()), field("FTP 포트").text());
    EXPECT_EQ("추가", a.vars.get("operation"));
    EXPECT_EQ(default_receive_folder(), field("저장 폴더").text());
    EXPECT_EQ("", field("최근 FTP 서버").text());
    EXPECT_EQ(gui::FieldKind::ReadOnly, field("최근 FTP 서버").kind());
    EXPECT_FALSE(field("최근 FTP 서버").type("x")) << "the recent server row is not editable";

    EXPECT_FALSE(a.login_custom->checked());
    EXPECT_FALSE(a.login_frame->visible());
    EXPECT_EQ("admin", a.login_id->text());
    EXPECT_EQ("", a.login_password->text());
    EXPECT_FALSE(a.ftp_custom->checked());
    EXPECT_FALSE(a.ftp_frame->visible());
    EXPECT_EQ("anonymous", a.ftp_user->text());
    EXPECT_EQ("", a.ftp_password->text());
    EXPECT_EQ(gui::FieldKind::Masked, static_cast<HeadlessField*>(a.login_password)->kind());
    EXPECT_EQ(gui::FieldKind::Masked, static_cast<HeadlessField*>(a.ftp_password)->kind());

    ASSERT_EQ(3u, a.operation_buttons.size());
    EXPECT_EQ("추가", a.operation_buttons[0].first);
    EXPECT_EQ("수정", a.operation_buttons[1].first);
    EXPECT_EQ("삭제", a.operation_buttons[2].first);
    EXPECT_TRUE(operation_buttons_enabled());

    EXPECT_EQ("", log_box().text());
    EXPECT_TRUE(log_box().read_only());
    EXPECT_EQ(5, log_box().height_lines());
    EXPECT_EQ("#f4f4f4", log_box().background());
    EXPECT_TRUE(a.ftp_server) << "the receiver runs on the start-up port";
    EXPECT_FALSE(fs::exists(SETTINGS_FILE)) << "starting writes no settings";
}

TEST_F(AppTest, FormTakesTheStoredValuesAndTheAdministratorsDefaultLogin) {
    write_settings({{"last_entry_name", "스캔-홍길동"},
                    {"last_ftp_server", "10.0.0.7"},
                    {"ftp_folder", text(receive_folder)},
                    {"default_login_id", "scanadmin"}});
    App& a = start();
    EXPECT_EQ("스캔-홍길동", field("주소록 이름").text());
    EXPECT_EQ("10.0.0.7", field("최근 FTP 서버").text());
    EXPECT_EQ(text(receive_folder), field("저장 폴더").text());
    EXPECT_EQ("127.0.0.1", field("FTP 서버").text()) << "the FTP server is probed, never stored";
    EXPECT_EQ("scanadmin", a.login_id->text());
    EXPECT_TRUE(fs::is_directory(receive_folder)) << "the receiver created its folder";
}

TEST_F(AppTest, PrinterChoiceAtStartPrefersARicohNameInAnyLetterCase) {
    struct Case {
        const char* what;
        std::vector<PrinterInfo> printers;
        int selected;
        std::string url;
    };
    const Case cases[] = {
        {"no printer", {}, -1, "http://127.0.0.1"},
        {"third of three matches in mixed case", THREE_WITH_RICOH_LAST, 2, "http://10.1.1.3"},
        {"no RICOH name", {{"레이저 A", "10.2.0.1"}, {"복사기 B", "printer.local"}}, 0, "http://10.2.0.1"},
        {"first of two RICOH names", {{"복사기 B", "10.3.0.1"}, {"RICOH A", "10.3.0.2"}, {"RICOH B", "10.3.0.3"}}, 1,
         "http://10.3.0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        App& a = start(c.printers);
        auto& combo = window().find<HeadlessComboBox>("복합기");
        ASSERT_EQ(c.printers.size(), combo.items().size());
        for (std::size_t i = 0; i < c.printers.size(); ++i)
            EXPECT_EQ(c.printers[i].Name + " (" + c.printers[i].IP + ")", combo.items()[i]);
        EXPECT_EQ(c.selected, combo.selected_index());
        EXPECT_EQ(c.url, a.vars.get("url"));
        EXPECT_EQ(combo.current_text(), a.printer_var);
        // Without a printer the user is told where the operations go and how to change it.
        const std::string default_device_line = "설치된 복합기가 없어 기본 주소 http://127.0.0.1 에 있는 복합기로 작업합니다. "
                                                "다른 복합기를 쓰려면 이 PC에 그 복합기를 프린터로 설치한 뒤 Tavro를 다시 시작하세요.";
        auto lines = pumped_log_lines();
        EXPECT_EQ(c.printers.empty() ? 1 : 0, std::count(lines.begin(), lines.end(), default_device_line));
        stop_program();
    }
}

TEST_F(AppTest, PickingAnotherPrinterChangesOnlyTheDeviceAddress) {
    App& a = start(THREE_WITH_RICOH_LAST);
    field("주소록 이름").type("스캔");
    field("FTP 서버").type("10.9.9.9");
    ASSERT_TRUE(window().find<HeadlessComboBox>("복합기").pick(0));
    EXPECT_EQ("http://10.1.1.1", a.vars.get("url"));
    EXPECT_EQ("사무실 레이저 (10.1.1.1)", a.printer_var);
    EXPECT_EQ("스캔", a.vars.get("entry_name"));
    EXPECT_EQ("10.9.9.9", a.vars.get("ftp_server"));
}

// On a PC with several networks the default device's route may not be the chosen
// printer's; an FTP server the user has not typed into follows the printer's route,
// from the start on.
TEST_F(AppTest, PickingAPrinterMovesAnUntouchedFtpServerToTheAddressOnItsRoute) {
    routes["127.0.0.2"] = "127.0.0.12";
    routes["127.0.0.3"] = "127.0.0.13";
    App& a = start({{"A", "127.0.0.2"}, {"B", "127.0.0.3"}, {"C", "127.0.0.4"}, {"D", "printer.local"},
                    {"E", "127.0.0.3:8080"}});
    auto& combo = window().find<HeadlessComboBox>("복합기");
    auto& server = field("FTP 서버");
    EXPECT_EQ("127.0.0.12", server.text()) << "preset from the route to the printer chosen at start";
    struct Step { int pick; const char* typed; std::string server; };
    const Step steps[] = {
        {1, nullptr, "127.0.0.13"},
        {0, nullptr, "127.0.0.12"},
        {2, nullptr, "127.0.0.12"},  // no route to it: the field stays
        {3, nullptr, "127.0.0.12"},  // a host name is not looked up on the window's thread
        {4, nullptr, "127.0.0.13"},  // an address with its web port: the route to the address
        {1, "10.9.9.9", "10.9.9.9"},
        {0, nullptr, "10.9.9.9"},
    };
    for (const auto& step : steps) {
        if (step.typed) {
            ASSERT_TRUE(server.type(step.typed));
        }
        ASSERT_TRUE(combo.pick(step.pick));
        EXPECT_EQ(step.server, server.text()) << "after picking " << step.pick;
        EXPECT_EQ(step.server, a.vars.get("ftp_server"));
    }
    EXPECT_EQ("http://127.0.0.2", a.vars.get("url"));
    EXPECT_EQ((std::vector<std::string>{"127.0.0.2", "127.0.0.3", "127.0.0.2", "127.0.0.4", "127.0.0.3"}), probed_hosts)
        << "the printer chosen at start, then each picked printer until the field was typed into";
}

TEST_F(AppTest, AStoredServerThatIsNoLongerThisPCsAddressIsNotedAfterTheReceiversLines) {
    struct Case { const char* what; nlohmann::ordered_json settings; bool noted; };
    const Case cases[] = {
        {"the PC's address changed", {{"last_ftp_server", "10.0.0.7"}}, true},
        {"still this PC's address", {{"last_ftp_server", "127.0.0.1"}}, false},
        {"no stored server", nlohmann::ordered_json::object(), false},
        {"empty", {{"last_ftp_server", ""}}, false},
        {"a host name", {{"last_ftp_server", "scanpc.local"}}, false},
        {"not an IPv4 address", {{"last_ftp_server", "10.0.7"}}, false},
        {"IPv6", {{"last_ftp_server", "fe80::1"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_settings(c.settings);
        App& a = start(ONE_PRINTER);
        std::vector<std::string> expected = {"FTP 서버 시작: 127.0.0.1:" + port_text,
                                             "수신 폴더: " + default_receive_folder()};
        if (c.noted)
            expected.push_back("이 PC의 주소가 바뀌었습니다: 10.0.0.7 → 127.0.0.1. 복합기 주소록 항목을 '수정'으로 고치세요.");
        EXPECT_EQ(expected, pumped_log_lines());
        EXPECT_EQ("127.0.0.1", a.vars.get("ftp_server")) << "the form is preset as always";
        EXPECT_EQ(settings_text(c.settings, "last_ftp_server"), field("최근 FTP 서버").text());
        stop_program();
    }
}

TEST_F(AppTest, SubFormsShowAndHideWithTheirCheckBoxesAndKeepWhatWasTyped) {
    App& a = start();
    auto& login_box = window().find<HeadlessCheckBox>("로그인 정보 직접 입력");
    ASSERT_TRUE(login_box.click());
    EXPECT_TRUE(a.login_frame->visible());
    ASSERT_TRUE(static_cast<HeadlessField*>(a.login_id)->type("operator"));
    ASSERT_TRUE(static_cast<HeadlessField*>(a.login_password)->type("비밀"));
    ASSERT_TRUE(login_box.click());
    EXPECT_FALSE(a.login_frame->visible());
    EXPECT_FALSE(static_cast<HeadlessField*>(a.login_id)->type("x")) << "a hidden field cannot be typed into";
    ASSERT_TRUE(login_box.click());
    EXPECT_EQ("operator", a.login_id->text());
    EXPECT_EQ("비밀", a.login_password->text());

    auto& ftp_box = window().find<HeadlessCheckBox>("FTP 사용자 직접 입력");
    ASSERT_TRUE(ftp_box.click());
    EXPECT_TRUE(a.ftp_frame->visible());
    EXPECT_TRUE(a.login_frame->visible()) << "each box has its own sub-form";
    ASSERT_TRUE(ftp_box.click());
    EXPECT_FALSE(a.ftp_frame->visible());
}

TEST_F(AppTest, OnlyTheExactStartupSwitchKeepsTheWindowFromEverShowing) {
    struct Case {
        std::vector<std::string> arguments;
        bool shown;
    };
    const Case cases[] = {
        {{}, true},
        {{"--startup"}, false},
        {{"other", "--startup"}, false},
        {{"--Startup"}, true},
        {{"--startup=1"}, true},
        {{" --startup"}, true},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& argument : c.arguments) joined += "[" + argument + "]";
        SCOPED_TRACE(joined);
        App& a = start(ONE_PRINTER, c.arguments);
        toolkit().run_for(300ms);
        EXPECT_EQ(c.shown, window().visible());
        EXPECT_EQ(c.shown ? 1 : 0, window().times_shown());
        EXPECT_TRUE(a.ftp_server) << "the receiver runs either way";
        EXPECT_TRUE(a.tray_icon) << "the tray icon comes after 200 ms either way";
        EXPECT_TRUE(a.activation_socket) << "the activation listener runs either way";
        EXPECT_EQ(2u, lines_of(log_box().text()).size()) << "the pump runs while hidden";
        stop_program();
    }
}

TEST_F(AppTest, CloseRequestHidesTheWindowAndEverythingElseGoesOn) {
    App& a = start();
    toolkit().run_for(250ms);
    window().request_close();
    EXPECT_FALSE(window().visible());
    EXPECT_FALSE(window().destroyed());
    a.write_log("숨김 중");
    EXPECT_EQ("숨김 중", pumped_log_lines().back());
    EXPECT_TRUE(a.ftp_server);
    a.show_window();
    EXPECT_TRUE(window().visible());
}

// Where no tray icon is there to bring a hidden window back or to quit from, closing
// the window quits, as the tray menu's "종료" does.
TEST_F(AppTest, WithoutAUsableTrayIconTheCloseButtonQuits) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<tray::TrayIcon>(tray::TrayIconOptions)> make_tray_icon;
        std::chrono::milliseconds before_close;
    };
    const Case cases[] = {
        {"the tray failed to start",
         [](tray::TrayIconOptions) -> std::shared_ptr<tray::TrayIcon> {
             throw tray::TrayUnavailable("tray icon \"Tavro\": the desktop has no notification area");
         },
         300ms},
        {"the tray has not started yet", options.make_tray_icon, 0ms},
        {"no tray host took the icon",
         [](tray::TrayIconOptions given) {
             auto icon = std::make_shared<tray::HeadlessTrayIcon>(std::move(given));
             icon->set_usable(false);
             return icon;
         },
         300ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.make_tray_icon = c.make_tray_icon;
        App& a = start();
        toolkit().run_for(c.before_close);
        window().request_close();
        EXPECT_TRUE(window().destroyed());
        EXPECT_FALSE(a.ftp_server);
        EXPECT_FALSE(a.activation_socket);
        stop_program();
    }
}

// A first-time user who closes the window learns that Tavro goes on receiving in the
// notification area and how to end it; once per installation, not at every close.
TEST_F(AppTest, FirstHideByTheCloseButtonTellsOnceWhereTavroKeepsRunning) {
    write_settings({{"last_entry_name", "스캔"}, {"extra", 7}, {"ftp_folder", text(receive_folder)}});
    const std::string notice_text =
        "창을 닫아도 Tavro는 알림 영역에서 계속 실행되며 스캔을 받습니다. "
        "끝내려면 알림 영역의 Tavro 아이콘 메뉴에서 \"종료\"를 누르세요.";
    auto close_and_count_notices = [this](App& a) {
        window().request_close();
        EXPECT_FALSE(window().visible());
        EXPECT_FALSE(window().destroyed());
        return static_cast<tray::HeadlessTrayIcon&>(*a.tray_icon).notices().size();
    };

    App& first = start();
    ASSERT_TRUE(pump_until([&] { return first.tray_icon != nullptr; }, 5s));
    EXPECT_EQ(1u, close_and_count_notices(first));
    auto notices = static_cast<tray::HeadlessTrayIcon&>(*first.tray_icon).notices();
    EXPECT_EQ("Tavro", notices[0].title);
    EXPECT_EQ(notice_text, notices[0].text);
    first.show_window();
    EXPECT_EQ(1u, close_and_count_notices(first)) << "the second hide says nothing";

    auto stored = nlohmann::ordered_json::parse(settings_file_content());
    EXPECT_EQ("스캔", stored["last_entry_name"]);
    EXPECT_EQ(7, stored["extra"]);
    EXPECT_EQ(text(receive_folder), stored["ftp_folder"]);
    stop_program();

    App& again = start();
    ASSERT_TRUE(pump_until([&] { return again.tray_icon != nullptr; }, 5s));
    EXPECT_EQ(0u, close_and_count_notices(again)) << "remembered across a restart";
}

TEST_F(AppTest, LinesWrittenBeforeTheLoopRunsAppearTogetherAtTheFirstPass) {
    App& a = start();
    a.write_log("before the loop");
    EXPECT_EQ("", log_box().text()) << "nothing is shown before the pump's first pass";
    // What was posted runs, the timers wait, however fast or slow this machine is: the
    // first pass is a timer of 100 ms, not a posted call.
    const auto delays = toolkit().pending_delays();
    EXPECT_NE(delays.end(), std::find(delays.begin(), delays.end(), 100ms)) << "the pump's first pass after 100 ms";
    toolkit().run_posted();
    EXPECT_EQ("", log_box().text()) << "the first pass comes 100 ms after the constructor";
    toolkit().run_for(150ms);
    EXPECT_EQ((std::vector<std::string>{
                  "설치된 복합기가 없어 기본 주소 http://127.0.0.1 에 있는 복합기로 작업합니다. 다른 복합기를 쓰려면 "
                  "이 PC에 그 복합기를 프린터로 설치한 뒤 Tavro를 다시 시작하세요.",
                  "FTP 서버 시작: 127.0.0.1:" + port_text, "수신 폴더: " + default_receive_folder(), "before the loop"}),
              lines_of(log_box().text()));
    EXPECT_TRUE(log_box().end_visible());
}

TEST_F(AppTest, LogPumpKeepsTheQueueOrderAcrossThreadsAndAppendsEveryTextUnchanged) {
    App& a = start();
    toolkit().run_for(150ms);
    const std::string before = log_box().text();

    // Each line enters the queue while holding `order`, so the numbers are queue order.
    std::mutex order;
    int next = 0;
    constexpr int PER_THREAD = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < PER_THREAD; ++i) {
                std::lock_guard<std::mutex> hold(order);
                a.write_log(std::to_string(next++));
            }
        });
    // The pump runs while they write.
    pump_until([&] { return next == 4 * PER_THREAD; }, 10s);
    for (auto& writer : writers) writer.join();
    a.write_log("세 줄의\n메시지\n입니다");
    a.write_log("");
    a.write_log("끝");
    toolkit().run_for(250ms);

    std::string expected = before;
    for (int i = 0; i < 4 * PER_THREAD; ++i) expected += std::to_string(i) + "\n";
    expected += "세 줄의\n메시지\n입니다\n\n끝\n";
    EXPECT_EQ(expected, log_box().text());
    EXPECT_TRUE(log_box().end_visible());
}

}  // namespace
