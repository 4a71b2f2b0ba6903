// A start, or a change of addresses while Tavro runs, that finds this PC's address
// changed while the device's entry of the last successful 추가 or 수정 is remembered:
// the tray notice and a tray menu item offer the repair, which fills the form for a
// 수정 of that entry and asks, and only a yes changes anything.
#include <mutex>
#include <thread>

#include "app_fixture.h"
#include "environment/address_changes.h"
#include "environment/settings.h"
#include "testing/time_scale.h"
#include "tray/tray_icon.h"

namespace {

const std::string ENTRY = "스캔-홍길동";
constexpr char NOTICE_TITLE[] = "이 PC의 주소가 바뀌었습니다";
constexpr char REPAIR_ITEM[] = "복합기 주소록 고치기";
const std::vector<std::string> PLAIN_MENU = {"Tavro 열기", "종료"};
const std::vector<std::string> REPAIR_MENU = {REPAIR_ITEM, "Tavro 열기", "종료"};

std::string changed_line(const std::string& from, const std::string& to) {
    return "이 PC의 주소가 바뀌었습니다: " + from + " → " + to + ". 복합기 주소록 항목 '" + ENTRY +
           "'을 고치려면 트레이 아이콘 메뉴의 \"복합기 주소록 고치기\"를 누르거나 '수정'으로 고치세요.";
}

// Stands in for the system's word of address changes: the test says when one came.
class StandInAddressSource : public AddressChangeSource {
public:
    explicit StandInAddressSource(std::function<void()> on_change) : on_change(std::move(on_change)) {}
    std::function<void()> on_change;
};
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
        options.watch_addresses = [this](std::function<void()> on_change) {
            auto source = std::make_unique<StandInAddressSource>(std::move(on_change));
            address_source = source.get();
            return source;
        };
    }
    // As the system tells it: on a thread of its own, several times for one change.
    void change_addresses() {
        std::thread([source = address_source] {
            for (int i = 0; i < 3; ++i) source->on_change();
        }).join();
    }
    tray::HeadlessTrayIcon& tray() { return static_cast<tray::HeadlessTrayIcon&>(*app->tray_icon); }
    std::vector<RunValues> taken() {
        std::lock_guard hold(lock);
        return visits;
    }

    std::mutex lock;
    std::vector<RunValues> visits;
    StandInAddressSource* address_source = nullptr;
};

TEST_F(AddressRepairTest, TheNoticeFillsTheFormForAModifyOfTheRememberedEntryAndOnlyYesRunsIt) {
    struct Case {
        const char* what;
        std::string device_url;
        bool yes;
        int printer;  // chosen in the drop-down after the click; -1: none
        std::string new_address;  // this PC's address on the route to the device
        bool by_menu;  // the tray menu's item rather than the notice
    };
    const Case cases[] = {
        {"a listed printer, answered no", "http://127.0.0.3", false, 1, "127.0.0.1", false},
        {"a listed printer on another network, answered yes", "http://127.0.0.3", true, 1, "127.0.0.30", false},
        {"a device no longer listed, answered yes from the menu", "http://127.0.0.9:8080", true, -1, "127.0.0.1", true},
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
        EXPECT_EQ(changed_line("10.0.0.7", c.new_address), pumped_log_lines().back());
        ASSERT_TRUE(pump_until([&] { return app->tray_icon && !tray().notices().empty(); }, 5s));
        ASSERT_EQ(1u, tray().notices().size());
        EXPECT_EQ(NOTICE_TITLE, tray().notices()[0].title);
        EXPECT_EQ(REPAIR_MENU, tray().menu_texts()) << "the menu offers the repair once the notice is gone";
        EXPECT_FALSE(window().visible());
        EXPECT_EQ("다른 이름", field("주소록 이름").text()) << "nothing is filled before the click";

        field("FTP 서버").type("10.9.9.9");
        window().yes_no_answers = {c.yes};
        if (c.by_menu)
            tray().choose(REPAIR_ITEM);
        else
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
            EXPECT_EQ(PLAIN_MENU, tray().menu_texts()) << "nothing is left to repair";
        } else {
            toolkit().run_for(200ms);
            EXPECT_TRUE(taken().empty());
            EXPECT_EQ(stored, settings_file_content()) << "nothing is saved without a yes";
            EXPECT_EQ(REPAIR_MENU, tray().menu_texts()) << "the repair is still offered";
        }
        stop_program();
        visits.clear();
    }
}

// The PC moves to another address while Tavro runs: within a few seconds the field,
// the line, the notice and the menu item say so, once for the whole burst of word.
TEST_F(AddressRepairTest, AChangeWhileRunningIsNotedOnceAndTheMenuItemRunsTheRepair) {
    routes["127.0.0.2"] = "127.0.0.1";
    write_settings({{"last_ftp_server", "127.0.0.1"},
                    {"last_entry_name", ENTRY},
                    {"ftp_folder", text(receive_folder)},
                    {"last_device_url", "http://127.0.0.2"},
                    {"last_device_entry_name", ENTRY}});
    start(PRINTERS, {"--startup"});
    ASSERT_TRUE(address_source) << "the addresses are watched while Tavro runs";
    ASSERT_TRUE(pump_until([&] { return app->tray_icon != nullptr; }, 5s));
    const std::size_t start_lines = pumped_log_lines().size();
    EXPECT_EQ(PLAIN_MENU, tray().menu_texts());

    // A new lease: the old address is gone, and the route to the printer has the new one.
    routes["127.0.0.2"] = "127.0.0.22";
    own_addresses = {"127.0.0.22"};
    change_addresses();
    ASSERT_TRUE(pump_until([&] { return tray().menu_texts() == REPAIR_MENU; }, 10s)) << "the menu offers the repair";
    toolkit().run_for(500ms);
    auto lines = pumped_log_lines();
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(start_lines));
    EXPECT_EQ(std::vector<std::string>{changed_line("127.0.0.1", "127.0.0.22")}, lines);
    EXPECT_EQ("127.0.0.22", field("FTP 서버").text()) << "the field the user did not type into follows the route";
    ASSERT_EQ(1u, tray().notices().size());
    EXPECT_EQ(NOTICE_TITLE, tray().notices()[0].title);

    window().yes_no_answers = {true};
    tray().choose(REPAIR_ITEM);
    ASSERT_TRUE(pump_until([&] { return !window().dialogs.empty(); }, 5s));
    EXPECT_EQ(std::string("'").append(ENTRY).append("' 주소록을 수정하시겠습니까?"), window().dialogs[0].text);
    EXPECT_TRUE(window().visible());
    wait_for_run_end();
    ASSERT_EQ(1u, taken().size());
    EXPECT_EQ("수정", taken()[0].operation);
    EXPECT_EQ("http://127.0.0.2", taken()[0].url);
    EXPECT_EQ("127.0.0.22", taken()[0].ftp_server);
    EXPECT_EQ(PLAIN_MENU, tray().menu_texts());

    // Word that changes nothing for the entry brings no line, and neither does a network
    // that is gone: no new address is known, so there is nothing to repair towards.
    change_addresses();
    toolkit().run_for(testing_support::scaled(4s));
    EXPECT_EQ(start_lines + 2, pumped_log_lines().size());
    routes.clear();
    own_addresses.clear();
    change_addresses();
    toolkit().run_for(testing_support::scaled(4s));
    EXPECT_EQ(start_lines + 2, pumped_log_lines().size()) << pumped_log_lines().back();
    EXPECT_EQ(PLAIN_MENU, tray().menu_texts());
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

// A value of the settings file is shown cut to a readable length, in the log box and in
// the notice alike: a megabyte of entry name fills neither.
TEST_F(AddressRepairTest, AMegabyteEntryNameFromTheSettingsIsShownCut) {
    const std::string huge(1024 * 1024, 'x');
    write_settings({{"last_ftp_server", "10.0.0.7"},
                    {"ftp_folder", text(receive_folder)},
                    {"last_device_url", "http://127.0.0.3"},
                    {"last_device_entry_name", huge}});
    start(PRINTERS, {"--startup"});
    const std::string line = pumped_log_lines().back();
    EXPECT_LT(line.size(), 400u);
    EXPECT_NE(std::string::npos, line.find("'" + std::string(80, 'x') + "…'")) << line;
    ASSERT_TRUE(pump_until([&] { return app->tray_icon && !tray().notices().empty(); }, 5s));
    EXPECT_LT(tray().notices()[0].text.size(), 400u);
}

}  // namespace

// No printer is installed and the built-in device address has no route here, so the
// field stays empty; the remembered device is still reached, and a move of the PC on its
// network is seen at start and while Tavro runs.
TEST_F(AddressRepairTest, AMoveIsSeenWhenOnlyTheRememberedDeviceHasARoute) {
    routes = {{"127.0.0.2", "127.0.0.5"}};
    own_addresses = {"127.0.0.5"};
    write_settings({{"last_ftp_server", "127.0.0.5"},
                    {"ftp_folder", text(receive_folder)},
                    {"last_device_url", "http://127.0.0.2"},
                    {"last_device_entry_name", ENTRY}});
    start({}, {"--startup"});
    ASSERT_TRUE(pump_until([&] { return app->tray_icon != nullptr; }, 5s));
    EXPECT_EQ("", field("FTP 서버").text());

    routes["127.0.0.2"] = "127.0.0.6";
    own_addresses = {"127.0.0.6"};
    change_addresses();
    ASSERT_TRUE(pump_until([&] { return tray().menu_texts() == REPAIR_MENU; }, 10s)) << pumped_log_lines().back();
    EXPECT_EQ(changed_line("127.0.0.5", "127.0.0.6"), pumped_log_lines().back());
}
