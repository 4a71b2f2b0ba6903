// A press of an operation button: the record, the stored values, the checks, the
// question, and the buttons around a run. The visit itself is a stand-in here that
// records what it was given (the real one runs in app_visit_test.cpp).
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "app_fixture.h"
#include "ftp_test_client.h"
#include "receiver/embedded_ftp.h"
#include "refused_values.h"

namespace {

const PrinterInfo DEVICE{"RICOH IM C3000", "127.0.0.1:9"};
constexpr char MISSING_TITLE[] = "입력 확인";
constexpr char PORT_TEXT[] = "FTP 포트에는 1부터 65535 사이의 숫자를 입력하세요.";

// The visit stand-in: keeps each record, logs one line, and can be held open.
class RecordingVisit {
public:
    void operator()(const RunValues& values, const LogCallback& log) {
        std::unique_lock<std::mutex> hold(lock);
        records.push_back(values);
        log("방문: " + values.operation);
        released.wait(hold, [this] { return open; });
        if (succeeds) log(VISIT_SUCCESS_LINE);
    }
    // Whether each visit ends with the line of a visit that did all it was asked to.
    bool succeeds = false;
    void hold_next() {
        std::lock_guard<std::mutex> hold(lock);
        open = false;
    }
    void release() {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        released.notify_all();
    }
    std::vector<RunValues> taken() {
        std::lock_guard<std::mutex> hold(lock);
        return records;
    }

private:
    std::mutex lock;
    std::condition_variable released;
    bool open = true;
    std::vector<RunValues> records;
};

class RunRequestTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        options.visit = [this](const RunValues& values, const LogCallback& log) { (*visit)(values, log); };
        write_settings({{"ftp_folder", text(receive_folder)}});
    }
    void TearDown() override {
        visit->release();
        if (app) wait_for_run_end();
        AppTest::TearDown();
    }
    std::vector<ShownDialog> dialogs() { return window().dialogs; }

    std::shared_ptr<RecordingVisit> visit = std::make_shared<RecordingVisit>();
};

bool same_dialog(const ShownDialog& a, ShownDialog::Kind kind, const std::string& title, const std::string& text) {
    return a.kind == kind && a.title == title && a.text == text;
}

TEST_F(RunRequestTest, RecordIsTheFormAtThePressAndDefaultsStandInForUncheckedSubForms) {
    struct Case {
        const char* what;
        bool custom_login;
        bool custom_ftp_user;
        std::string login_id, login_password, ftp_user, ftp_password;
    };
    const Case cases[] = {
        {"both sub-forms unchecked: their hidden texts are ignored", false, false, "admin", "", "anonymous", ""},
        {"typed login", true, false, "operator", "로그인-비밀", "anonymous", ""},
        {"typed FTP user", false, true, "admin", "", "scanner", "ftp-비밀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder typed below is stored at the press; the receiver starts elsewhere.
        write_settings({{"ftp_folder", text(receive_folder)}});
        App& a = start({DEVICE});
        // Typed in every sub-form, then hidden again where the case leaves it unchecked.
        for (auto* box : {a.login_custom, a.ftp_custom}) static_cast<HeadlessCheckBox*>(box)->click();
        static_cast<HeadlessField*>(a.login_id)->type("operator");
        static_cast<HeadlessField*>(a.login_password)->type("로그인-비밀");
        static_cast<HeadlessField*>(a.ftp_user)->type("scanner");
        static_cast<HeadlessField*>(a.ftp_password)->type("ftp-비밀");
        if (!c.custom_login) static_cast<HeadlessCheckBox*>(a.login_custom)->click();
        if (!c.custom_ftp_user) static_cast<HeadlessCheckBox*>(a.ftp_custom)->click();
        field("주소록 이름").type("  스캔 홍길동 ");
        field("FTP 서버").type("10.0.0.5");
        // The receiver's own port, so the press does not move it (never onto port 21).
        field("FTP 포트").type(" " + port_text + " ");
        field("저장 폴더").type("D:\\스캔");
        window().yes_no_answers = {true};

        ASSERT_TRUE(button("수정").click());
        wait_for_run_end();

        ASSERT_EQ(1u, visit->taken().size());
        const RunValues r = visit->taken().back();
        EXPECT_EQ("http://127.0.0.1:9", r.url);
        EXPECT_EQ("  스캔 홍길동 ", r.entry_name) << "values pass exactly as typed";
        EXPECT_EQ("10.0.0.5", r.ftp_server);
        EXPECT_EQ(" " + port_text + " ", r.ftp_port);
        EXPECT_EQ("수정", r.operation);
        EXPECT_EQ("D:\\스캔", r.ftp_folder);
        EXPECT_EQ(c.login_id, r.login_id);
        EXPECT_EQ(c.login_password, r.login_password);
        EXPECT_EQ(c.ftp_user, r.ftp_user);
        EXPECT_EQ(c.ftp_password, r.ftp_password);
        ASSERT_EQ(1u, dialogs().size());
        EXPECT_TRUE(same_dialog(dialogs()[0], ShownDialog::Kind::Question, "실행 확인",
                                "'  스캔 홍길동 ' 주소록을 수정하시겠습니까?"));
        EXPECT_EQ("방문: 수정", pumped_log_lines().back());
        stop_program();
        visit = std::make_shared<RecordingVisit>();
    }
}

TEST_F(RunRequestTest, PressStoresTheThreeValuesInOrderAndKeepsOtherKeysWhateverFollows) {
    write_settings({{"extra", {1, {{"a", "b"}}}},
                    {"default_login_password", "관리자-비밀"},
                    {"ftp_folder", text(receive_folder)}});
    App& a = start({DEVICE});
    field("주소록 이름").type("스캔-김철수");
    field("FTP 서버").type("10.0.0.5");
    window().yes_no_answers = {false};
    ASSERT_TRUE(button("삭제").click());

    auto stored = nlohmann::ordered_json::parse(settings_file_content());
    std::vector<std::string> keys;
    for (auto& [key, value] : stored.items()) keys.push_back(key);
    EXPECT_EQ((std::vector<std::string>{"extra", "default_login_password", "ftp_folder", "last_ftp_server",
                                        "last_entry_name"}),
              keys);
    EXPECT_EQ("스캔-김철수", stored["last_entry_name"]);
    EXPECT_EQ("10.0.0.5", stored["last_ftp_server"]);
    EXPECT_EQ(text(receive_folder), stored["ftp_folder"]);
    EXPECT_EQ(R"([1,{"a":"b"}])", stored["extra"].dump());
    EXPECT_EQ("10.0.0.5", field("최근 FTP 서버").text());
    EXPECT_EQ("삭제", a.vars.get("operation")) << "the pressed button's operation stays selected";
    EXPECT_TRUE(visit->taken().empty()) << "answered no: no run";
    EXPECT_TRUE(operation_buttons_enabled());
    for (const auto& line : pumped_log_lines()) EXPECT_EQ(std::string::npos, line.find("관리자-비밀"));
}

TEST_F(RunRequestTest, MissingRequiredValuesWarnAndBlankOrEmptyOptionalOnesDoNot) {
    struct Case {
        const char* what;
        std::vector<PrinterInfo> printers;
        std::function<void(App&)> edit;
        bool warned;
        const char* warning = "";  // names only what is missing, as the window labels it
    };
    const Case cases[] = {
        {"empty address-book name", {DEVICE}, [](App&) {}, true, "'주소록 이름'을 입력하세요."},
        {"typed login with its ID emptied", {DEVICE},
         [](App& a) {
             a.vars.set("entry_name", "스캔");
             static_cast<HeadlessCheckBox*>(a.login_custom)->click();
             static_cast<HeadlessField*>(a.login_id)->type("");
         },
         true, "'로그인 정보 직접 입력'의 ID를 입력하세요."},
        {"both", {DEVICE},
         [](App& a) {
             a.vars.set("entry_name", "");
             static_cast<HeadlessCheckBox*>(a.login_custom)->click();
             static_cast<HeadlessField*>(a.login_id)->type("");
         },
         true, "'로그인 정보 직접 입력'의 ID, '주소록 이름'을 입력하세요."},
        {"name of blanks only passes", {DEVICE},
         [](App& a) { a.vars.set("entry_name", "   "); }, false},
        {"unchecked login ignores an emptied hidden ID", {DEVICE},
         [](App& a) {
             a.vars.set("entry_name", "스캔");
             static_cast<HeadlessCheckBox*>(a.login_custom)->click();
             static_cast<HeadlessField*>(a.login_id)->type("");
             static_cast<HeadlessCheckBox*>(a.login_custom)->click();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        App& a = start(c.printers);
        c.edit(a);
        window().yes_no_answers = {false};
        ASSERT_TRUE(button("추가").click());
        ASSERT_EQ(1u, dialogs().size());
        if (c.warned) {
            EXPECT_TRUE(same_dialog(dialogs()[0], ShownDialog::Kind::Warning, MISSING_TITLE, c.warning))
                << dialogs()[0].text;
        } else {
            EXPECT_EQ(ShownDialog::Kind::Question, dialogs()[0].kind);
            // Built step by step: GCC 12 warns wrongly (-Wrestrict) on "literal" + string here.
            std::string question = "'";
            question += a.vars.get("entry_name");
            question += "' 주소록을 추가하시겠습니까?";
            EXPECT_EQ(question, dialogs()[0].text);
        }
        EXPECT_TRUE(visit->taken().empty());
        EXPECT_TRUE(operation_buttons_enabled());
        auto stored = nlohmann::ordered_json::parse(settings_file_content());
        EXPECT_EQ(a.vars.get("entry_name"), stored["last_entry_name"]) << "stored before the check";
        EXPECT_EQ(a.vars.get("ftp_server"), field("최근 FTP 서버").text());
        stop_program();
    }
}

// A port the receiver could never listen on would still reach the device, which then
// reports success for an entry that can never deliver a scan.
TEST_F(RunRequestTest, PortThatIsNotAWholeNumberFrom1To65535WarnsNamingTheFieldAndVisitsNothing) {
    struct Case {
        const char* port;
        bool warned;
    };
    const Case cases[] = {
        {"abc", true}, {"0", true}, {"99999", true}, {"65536", true}, {"", true}, {"-21", true},
        {"2 1", true}, {"21.0", true}, {"1", false}, {"65535", false}, {" 2121 ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("port \"") + c.port + "\"");
        start({DEVICE});
        field("주소록 이름").type("스캔");
        field("FTP 포트").type(c.port);
        window().yes_no_answers = {true};
        ASSERT_TRUE(button("추가").click());
        ASSERT_EQ(1u, dialogs().size());
        if (c.warned) {
            EXPECT_TRUE(same_dialog(dialogs()[0], ShownDialog::Kind::Warning, MISSING_TITLE, PORT_TEXT));
            EXPECT_TRUE(operation_buttons_enabled()) << "no worker started";
        } else {
            EXPECT_EQ(ShownDialog::Kind::Question, dialogs()[0].kind);
            wait_for_run_end();
        }
        EXPECT_EQ(c.warned ? 0u : 1u, visit->taken().size());
        stop_program();
        visit = std::make_shared<RecordingVisit>();
    }
}

// A value the device cannot hold would be stored cut or changed (or not at all) while
// the visit reports success: the warning names the window's field, nothing is visited.
TEST_F(RunRequestTest, ValueTheDeviceCannotHoldWarnsNamingItsFieldAndVisitsNothing) {
    const std::map<std::string, std::string> label_of = {{"entry_name", "주소록 이름"}, {"ftp_server", "FTP 서버"},
                                                         {"ftp_user", "'FTP 사용자 직접 입력'의 사용자"},
                                                         {"login_id", "'로그인 정보 직접 입력'의 ID"},
                                                         {"ftp_port", "FTP 포트"}};
    for (const auto& c : value_cases()) {
        SCOPED_TRACE(c.what);
        App& a = start({DEVICE});
        field("주소록 이름").type("스캔");
        field("FTP 서버").type("10.0.0.5");
        // The receiver's own port, so an accepted press does not move it.
        field("FTP 포트").type(port_text);
        const std::string name = c.field;
        if (name == "entry_name") field("주소록 이름").type(c.value);
        if (name == "ftp_server") field("FTP 서버").type(c.value);
        if (name == "ftp_port") field("FTP 포트").type(c.value);
        if (name == "login_id") {
            static_cast<HeadlessCheckBox*>(a.login_custom)->click();
            static_cast<HeadlessField*>(a.login_id)->type(c.value);
        }
        if (name == "ftp_user") {
            static_cast<HeadlessCheckBox*>(a.ftp_custom)->click();
            static_cast<HeadlessField*>(a.ftp_user)->type(c.value);
        }
        window().yes_no_answers = {true};
        ASSERT_TRUE(button("추가").click());
        ASSERT_EQ(1u, dialogs().size());
        if (c.refused) {
            EXPECT_EQ(ShownDialog::Kind::Warning, dialogs()[0].kind);
            EXPECT_EQ(MISSING_TITLE, dialogs()[0].title);
            EXPECT_NE(std::string::npos, dialogs()[0].text.find(label_of.at(name))) << dialogs()[0].text;
            EXPECT_LT(dialogs()[0].text.size(), 1000u) << "the value is never shown whole";
            EXPECT_TRUE(operation_buttons_enabled()) << "no worker started";
        } else {
            EXPECT_EQ(ShownDialog::Kind::Question, dialogs()[0].kind);
            wait_for_run_end();
        }
        EXPECT_EQ(c.refused ? 0u : 1u, visit->taken().size());
        stop_program();
        visit = std::make_shared<RecordingVisit>();
    }
    // 삭제 writes no server: an empty one does not stop it.
    start({DEVICE});
    field("주소록 이름").type("스캔");
    field("FTP 서버").type("");
    window().yes_no_answers = {false};
    ASSERT_TRUE(button("삭제").click());
    ASSERT_EQ(1u, dialogs().size());
    EXPECT_EQ(ShownDialog::Kind::Question, dialogs()[0].kind);
}

TEST_F(RunRequestTest, SettingsThatCannotBeWrittenStopThePressWithOneLogLine) {
    // A file where the settings folder should be: the folder cannot be made.
    SETTINGS_FILE = folder / "blocked" / "Tavro" / "tavro_settings.json";
    std::ofstream(folder / "blocked") << "not a folder";
    App& a = start({DEVICE});
    field("주소록 이름").type("스캔");
    ASSERT_TRUE(button("추가").click());
    EXPECT_TRUE(dialogs().empty()) << "no warning and no question";
    EXPECT_TRUE(visit->taken().empty());
    EXPECT_TRUE(operation_buttons_enabled());
    EXPECT_EQ("127.0.0.1", field("최근 FTP 서버").text());
    EXPECT_EQ("스캔", a.settings["last_entry_name"]) << "the map keeps the new values";
    auto lines = pumped_log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(0u, lines.back().rfind("설정 저장 실패: 설정 파일을 저장하지 못했습니다. ", 0)) << "what to do comes first: "
                                                                                       << lines.back();
    EXPECT_NE(std::string::npos, lines.back().find("blocked")) << "the error names the file: " << lines.back();
}

TEST_F(RunRequestTest, ButtonsAreDisabledWhileARunGoesOnAndTheRestOfTheFormStaysUsable) {
    App& a = start({DEVICE});
    field("주소록 이름").type("스캔");
    visit->hold_next();
    window().yes_no_answers = {true};
    ASSERT_TRUE(button("추가").click());
    EXPECT_FALSE(button("추가").enabled());
    EXPECT_FALSE(button("수정").enabled());
    EXPECT_FALSE(button("삭제").enabled());
    toolkit().run_for(200ms);
    EXPECT_FALSE(button("수정").click()) << "a second run cannot be requested";
    EXPECT_TRUE(field("주소록 이름").type("다른 이름")) << "fields stay usable";
    EXPECT_TRUE(static_cast<HeadlessCheckBox*>(a.login_custom)->click());
    EXPECT_TRUE(button("찾기").enabled());
    visit->release();
    wait_for_run_end();
    ASSERT_EQ(1u, visit->taken().size());
    EXPECT_EQ("스캔", visit->taken()[0].entry_name) << "edits after the press do not reach the run";
}

TEST_F(RunRequestTest, ButtonsComeBackWhenTheVisitFailsOrThrows) {
    options.visit = [](const RunValues&, const LogCallback&) { throw std::runtime_error("브라우저 없음"); };
    start({DEVICE});
    field("주소록 이름").type("스캔");
    window().yes_no_answers = {true};
    ASSERT_TRUE(button("추가").click());
    EXPECT_FALSE(operation_buttons_enabled());
    wait_for_run_end();
    EXPECT_EQ("오류: 브라우저 없음", pumped_log_lines().back());
}

TEST_F(RunRequestTest, VisitThatCannotStartItsBrowserLogsTheErrorAndEnablesTheButtons) {
    options.visit = nullptr;
    options.visit_options.browser_executable = folder / "no-such-browser";
    options.visit_options.headless = true;
    start({DEVICE});
    field("주소록 이름").type("스캔");
    window().yes_no_answers = {true};
    ASSERT_TRUE(button("추가").click());
    wait_for_run_end();
    auto lines = pumped_log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(0u, lines.back().rfind("오류: ", 0)) << lines.back();
}

// The device's entry names the form's port, so 추가 and 수정 move the receiver there
// first; 삭제 writes no port and leaves it alone. Only a visit that succeeded is
// remembered for the next start.
TEST_F(RunRequestTest, AddAndModifyMoveTheReceiverToTheFormsPortBeforeTheVisit) {
    enum class Port { Same, Free, Taken };
    struct Case {
        const char* what;
        const char* operation;
        Port port;
        bool visit_succeeds;
        bool visited, moved, remembered;
    };
    const Case cases[] = {
        {"추가 with a new port", "추가", Port::Free, true, true, true, true},
        {"수정 with a new port, the visit fails", "수정", Port::Free, false, true, true, false},
        {"수정 with the receiver's port", "수정", Port::Same, true, true, false, true},
        {"삭제 with a new port", "삭제", Port::Free, true, true, false, false},
        {"추가 with a port another program holds", "추가", Port::Taken, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_settings({{"ftp_folder", text(receive_folder)},
                        {"last_device_url", "http://127.0.0.1:9"},
                        {"last_device_entry_name", "스캔"}});
        visit = std::make_shared<RecordingVisit>();
        visit->succeeds = c.visit_succeeds;
        App& a = start({DEVICE});
        const std::size_t start_lines = pumped_log_lines().size();
        const EmbeddedReceiver* before = a.ftp_server.get();
        EmbeddedReceiver holder([](const std::string&) {});
        std::string port = port_text;
        if (c.port == Port::Free) port = std::to_string(ftp_test::port_the_system_picked());
        if (c.port == Port::Taken) {
            ASSERT_TRUE(holder.start_on_any_port(text(folder / "other"), "127.0.0.1"));
            port = std::to_string(holder.port());
        }
        field("FTP 포트").type(port);
        field("주소록 이름").type("스캔");
        window().yes_no_answers = {true};
        ASSERT_TRUE(button(c.operation).click());
        wait_for_run_end();

        auto lines = pumped_log_lines();
        lines.erase(lines.begin(), lines.begin() + static_cast<long>(start_lines));
        std::vector<std::string> expected;
        if (c.moved) expected = {"FTP 서버 시작: 127.0.0.1:" + port, "수신 폴더: " + text(receive_folder)};
        if (c.visited) expected.push_back(std::string("방문: ") + c.operation);
        if (c.visited && c.visit_succeeds) expected.push_back(VISIT_SUCCESS_LINE);
        if (c.port == Port::Taken) {
            // The failure, then what it means for the device and the scans.
            ASSERT_EQ(2u, lines.size()) << testing::PrintToString(lines);
            EXPECT_EQ(0u, lines[0].rfind("FTP 서버 시작 실패: ", 0)) << lines[0];
            EXPECT_EQ("복합기에 가지 않았습니다. 스캔은 계속 127.0.0.1:" + port_text + "에서 받습니다.", lines[1]);
        } else {
            EXPECT_EQ(expected, lines);
        }
        EXPECT_EQ(c.visited ? 1u : 0u, visit->taken().size());
        ASSERT_TRUE(a.ftp_server);
        EXPECT_EQ(c.moved ? port : port_text, std::to_string(a.ftp_server->port()));
        if (!c.moved) {
            EXPECT_EQ(before, a.ftp_server.get()) << "the receiver was not restarted";
        }
        auto stored = nlohmann::json::parse(settings_file_content());
        EXPECT_EQ(c.remembered ? port : "", stored.value("ftp_port", "")) << stored.dump();
        // A deleted entry leaves nothing to repair after an address change.
        const bool forgotten = std::string(c.operation) == "삭제" && c.visit_succeeds;
        EXPECT_EQ(forgotten ? "" : "http://127.0.0.1:9", stored.value("last_device_url", "")) << stored.dump();
        EXPECT_EQ(forgotten ? "" : "스캔", stored.value("last_device_entry_name", "")) << stored.dump();
        stop_program();
    }
}

// With no receiver running at all, the line says that nothing takes scans now.
TEST_F(RunRequestTest, AReceiverThatCannotStartAtAddSaysThatNothingTakesScans) {
    const fs::path in_the_way = folder / "a file";
    ftp_test::write_file(in_the_way, "x");
    write_settings({{"ftp_folder", text(in_the_way)}});
    App& a = start({DEVICE});
    ASSERT_FALSE(a.ftp_server);
    const std::size_t start_lines = pumped_log_lines().size();
    field("주소록 이름").type("스캔");
    window().yes_no_answers = {true};
    ASSERT_TRUE(button("추가").click());
    auto lines = pumped_log_lines();
    ASSERT_EQ(start_lines + 2, lines.size()) << testing::PrintToString(lines);
    EXPECT_EQ(0u, lines[start_lines].rfind("FTP 서버 시작 실패: ", 0)) << lines[start_lines];
    EXPECT_EQ("복합기에 가지 않았습니다. 지금은 스캔을 받는 FTP 서버가 없습니다.", lines.back());
    EXPECT_TRUE(visit->taken().empty());
}

TEST_F(RunRequestTest, ARememberedPortIsWhereTheFieldAndTheReceiverStart) {
    const std::string port = std::to_string(ftp_test::port_the_system_picked());
    write_settings({{"ftp_folder", text(receive_folder)}, {"ftp_port", port}});
    App& a = start();
    EXPECT_EQ(port, port_text);
    ASSERT_TRUE(a.ftp_server);
    EXPECT_EQ(port, std::to_string(a.ftp_server->port()));
    auto lines = pumped_log_lines();
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "FTP 서버 시작: 127.0.0.1:" + port))
        << testing::PrintToString(lines);
}

}  // namespace
