// A start that finds this PC's address changed while the device's entry of the last
// successful 추가 or 수정 is remembered: the tray notice offers the repair, its click
// fills the form for a 수정 of that entry and asks, and only a yes changes anything.
#include <mutex>

#include "app_fixture.h"
#include "environment/settings.h"
#include "tray/tray_icon.h"

namespace {

const std::string ENTRY = "스캔-홍길동";
constexpr char NOTICE_TITLE[] = "이 PC의 주소가 바뀌었습니다";
const std::vector<PrinterInfo> PRINTERS = {{"RICOH IM C3000", "127.0.0.2"}, {"Printer B (2층)", "127.0.0.3"}};

class AddressRepairTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        options.visit = [this](const RunValues& values, const LogCallback& log) {
            std::lock_guard hold(lock);
            visits.push_back(values);
            log("방문: " + values.operation);
        };
    }
    tray::HeadlessTrayIcon& tray() { return static_cast<tray::HeadlessTrayIcon&>(*app->tray_icon); }
    std::vector<RunValues> taken() {
        std::lock_guard hold(lock);
        return visits;
    }

    std::mutex lock;
    std::vector<RunValues> visits;
};

TEST_F(AddressRepairTest, TheNoticeFillsTheFormForAModifyOfTheRememberedEntryAndOnlyYesRunsIt) {
    struct Case {
        const char* what;
        std::string device_url;
        bool yes;
        int printer;  // chosen in the drop-down after the click; -1: none
        std::string new_address;  // this PC's address on the route to the device
    };
    const Case cases[] = {
        {"a listed printer, answered no", "http://127.0.0.3", false, 1, "127.0.0.1"},
        {"a listed printer on another network, answered yes", "http://127.0.0.3", true, 1, "127.0.0.30"},
        {"a device no longer listed, answered yes", "http://127.0.0.9:8080", true, -1, "127.0.0.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_settings({{"last_ftp_server", "10.0.0.7"},
                        {"last_entry_name", "다른 이름"},
                        {"ftp_folder", text(receive_folder)},
                        {"last_device_url", c.device_url},
                        {"last_device_entry_name", ENTRY}});
        const std::string stored = settings_file_content();
        routes.erase("127.0.0.3");
        if (c.new_address != "127.0.0.1") routes["127.0.0.3"] = c.new_address;
        start(PRINTERS, {"--startup"});
        const std::string changed_line = "이 PC의 주소가 바뀌었습니다: 10.0.0.7 → " + c.new_address + ". 복합기 주소록 항목 '" + ENTRY +
                                         "'을(를) 고치려면 알림 \"이 PC의 주소가 바뀌었습니다\"를 누르거나 '수정'으로 고치세요.";
        EXPECT_EQ(changed_line, pumped_log_lines().back());
        ASSERT_TRUE(pump_until([&] { return app->tray_icon && !tray().notices().empty(); }, 5s));
        ASSERT_EQ(1u, tray().notices().size());
        EXPECT_EQ(NOTICE_TITLE, tray().notices()[0].title);
        EXPECT_FALSE(window().visible());
        EXPECT_EQ("다른 이름", field("주소록 이름").text()) << "nothing is filled before the click";

        field("FTP 서버").type("10.9.9.9");
        window().yes_no_answers = {c.yes};
        tray().click_notice();
        ASSERT_TRUE(pump_until([&] { return !window().dialogs.empty(); }, 5s));
        EXPECT_TRUE(window().visible()) << "the window comes forward";
        ASSERT_EQ(1u, window().dialogs.size());
        EXPECT_EQ(ShownDialog::Kind::Question, window().dialogs[0].kind);
        EXPECT_EQ(std::string("'").append(ENTRY).append("' 주소록을 수정하시겠습니까?"), window().dialogs[0].text);
        EXPECT_EQ(c.printer, app->printer_combo->selected_index());
        EXPECT_EQ(ENTRY, field("주소록 이름").text());
        EXPECT_EQ(c.new_address, field("FTP 서버").text()) << "the new address";
        EXPECT_EQ(c.device_url, app->vars.get("url"));

        if (c.yes) {
            wait_for_run_end();
            ASSERT_EQ(1u, taken().size());
            const RunValues r = taken()[0];
            EXPECT_EQ("수정", r.operation);
            EXPECT_EQ(c.device_url, r.url);
            EXPECT_EQ(ENTRY, r.entry_name);
            EXPECT_EQ(c.new_address, r.ftp_server);
            EXPECT_EQ(port_text, r.ftp_port);
            EXPECT_EQ(c.new_address, load_settings().value("last_ftp_server", ""));
        } else {
            toolkit().run_for(200ms);
            EXPECT_TRUE(taken().empty());
            EXPECT_EQ(stored, settings_file_content()) << "nothing is saved without a yes";
        }
        stop_program();
        visits.clear();
    }
}

TEST_F(AddressRepairTest, WithoutARememberedEntryTheChangeIsOnlyNoted) {
    write_settings({{"last_ftp_server", "10.0.0.7"}, {"ftp_folder", text(receive_folder)}});
    App& a = start(PRINTERS);
    EXPECT_EQ("이 PC의 주소가 바뀌었습니다: 10.0.0.7 → 127.0.0.1. 복합기 주소록 항목을 '수정'으로 고치세요.",
              pumped_log_lines().back());
    toolkit().run_for(400ms);
    ASSERT_TRUE(a.tray_icon);
    EXPECT_TRUE(tray().notices().empty());
    EXPECT_FALSE(a.address_repair);
}

}  // namespace
