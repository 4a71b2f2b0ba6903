#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "environment/settings.h"
#include "ftp_test_client.h"
#include "gui/headless.h"
#include "receiver/embedded_ftp.h"
#include "shell/app.h"
#include "shell/icon_file.h"
#include "shell/loopback_socket.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"
#include "tray/tray_icon.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool port_is_free(std::uint16_t port) {
    try {
        LoopbackListener probe(port, 1);
        return true;
    } catch (const SocketError&) {
        return false;
    }
}

// An App on the headless toolkit with a headless tray icon, its own settings file,
// receive folder and ports, so nothing touches the user's Tavro or port 21.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "scans");
        SETTINGS_FILE = folder / "tavro_settings.json";
        SettingsMap settings;
        settings["ftp_folder"] = platform_path(folder / "scans");
        save_settings(settings);
    }

    void TearDown() override {
        if (app && !window().destroyed()) app->quit_app();
    }

    static std::string platform_path(const fs::path& path) { return path.string(); }

    void start(std::optional<std::uint16_t> activation_port = 0,
               std::function<void(const RunValues&, const LogCallback&)> visit = {},
               std::function<void(AppOptions&)> adjust = {}) {
        AppOptions options;
        if (adjust) adjust(options);
        options.visit = std::move(visit);
        // The receiver takes a port that the system picks, unless the test names one.
        if (ftp_port != 0) options.startup_port = std::to_string(ftp_port);
        options.system_picks_startup_port = ftp_port == 0;
        options.printer_query = [] { return std::vector<PrinterInfo>{}; };
        options.device_host = "127.0.0.1";
        options.activation_port = activation_port;
        options.make_tray_icon = [this](tray::TrayIconOptions given) {
            tray = std::make_shared<tray::HeadlessTrayIcon>(std::move(given));
            return tray;
        };
        app = std::make_unique<App>(toolkit.create_window(), options);
        if (app->ftp_server) ftp_port = app->ftp_server->port();
    }

    gui::headless::HeadlessWindow& window() { return toolkit.window(); }

    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
        return toolkit.run_until(done, testing_support::scaled(limit));
    }

    void wait_for_tray() { ASSERT_TRUE(pump_until([this] { return tray != nullptr; })) << "no tray icon was made"; }

    testing_support::TemporaryFolder temporary{"tavro-shell-test"};
    const fs::path& folder = temporary.path();
    std::uint16_t ftp_port = 0;  // the receiver's; before start() only for a port the test holds
    gui::headless::HeadlessToolkit toolkit;
    std::shared_ptr<tray::HeadlessTrayIcon> tray;
    std::unique_ptr<App> app;
};

TEST_F(ShellTest, TrayIconComesAfterTheStartWithItsIdentityImageAndTwoItemMenu) {
    start();
    toolkit.run_for(100ms);
    EXPECT_EQ(nullptr, tray) << "the tray icon is made 200 ms after the start, not at once";
    wait_for_tray();
    EXPECT_EQ("Tavro", tray->options().identifier);
    EXPECT_EQ("Tavro", tray->options().title);
    EXPECT_EQ(icon_file(), tray->options().image_file);
    EXPECT_EQ((std::vector<std::string>{"Tavro 열기", "종료"}), tray->menu_texts());
    EXPECT_EQ(tray, app->tray_icon);
}

TEST_F(ShellTest, ArrivingScansShowOneTrayNoticeAtATimeAndItsClickOpensTheFolder) {
    std::vector<fs::path> opened;
    start(0, {}, [&](AppOptions& options) {
        options.arrival_notice_gap = 500ms;
        options.open_folder = [&](const fs::path& at) { opened.push_back(at); };
    });
    wait_for_tray();
    using Notices = std::vector<std::pair<std::string, std::string>>;
    auto notices = [this] {
        Notices seen;
        for (const auto& n : tray->notices()) seen.emplace_back(n.title, n.text);
        return seen;
    };
    auto upload = [this](const std::string& name) {
        ftp_test::Client client(ftp_port);
        client.login();
        ASSERT_EQ(226, client.upload("STOR " + name, "%PDF-1.4").code) << name;
    };
    upload("첫 스캔.pdf");
    ASSERT_TRUE(pump_until([&] { return !notices().empty(); }));
    for (const char* name : {"b.pdf", "c.pdf", "d.pdf"}) upload(name);
    toolkit.run_for(100ms);
    EXPECT_EQ((Notices{{"스캔 수신", "첫 스캔.pdf"}}), notices()) << "one notice at a time";
    ASSERT_TRUE(pump_until([&] { return notices().size() == 2; }));
    EXPECT_EQ((Notices{{"스캔 수신", "첫 스캔.pdf"}, {"스캔 수신", "스캔 3개 수신"}}), notices());

    tray->click_notice();
    ASSERT_TRUE(pump_until([&] { return !opened.empty(); }));
    EXPECT_EQ(std::vector<fs::path>{folder / "scans"}, opened);
}

// The device names the file: a long name is cut in the notice, as a desktop shows one line.
TEST_F(ShellTest, ANoticeShowsALongFileNameCut) {
    start(0, {}, [](AppOptions&) {});
    wait_for_tray();
    const std::string name = std::string(120, 's') + ".pdf";
    ftp_test::Client client(ftp_port);
    client.login();
    ASSERT_EQ(226, client.upload("STOR " + name, "%PDF-1.4").code);
    ASSERT_TRUE(pump_until([&] { return !tray->notices().empty(); }));
    EXPECT_EQ(std::string(80, 's') + "…", tray->notices()[0].text);
}

TEST_F(ShellTest, OpenItemBringsTheWindowBackFromHiddenAndFromMinimized) {
    start();
    wait_for_tray();
    struct Case {
        const char* name;
        std::function<void(gui::headless::HeadlessWindow&)> prepare;
    };
    const Case cases[] = {
        {"hidden by the close button", [](auto& w) { w.request_close(); }},
        {"minimized", [](auto& w) { w.show(); w.minimize(); }},
    };
    for (const auto& c : cases) {
        c.prepare(window());
        ASSERT_TRUE(!window().visible() || window().minimized()) << c.name;
        tray->choose("Tavro 열기");
        EXPECT_TRUE(!window().visible() || window().minimized())
            << c.name << ": the item only posts; the window changes on the GUI thread";
        EXPECT_TRUE(pump_until([this] { return window().visible() && !window().minimized(); })) << c.name;
    }
}

TEST_F(ShellTest, EveryActivationConnectionShowsTheWindowWhateverItCarries) {
    start();
    wait_for_tray();  // before the tray is there, the close button quits
    ASSERT_NE(nullptr, app->activation_socket);
    std::uint16_t port = app->activation_socket->port();
    // Several in a row, with the usual request, other bytes, too many bytes and none.
    for (const std::string& sent : std::vector<std::string>{"show", "show", "hello", std::string(100, 'x'), ""}) {
        window().request_close();
        ASSERT_FALSE(window().visible());
        send_to_loopback(port, sent, 1s);
        EXPECT_TRUE(pump_until([this] { return window().visible(); })) << "after sending \"" << sent << "\"";
    }
}

TEST_F(ShellTest, ActivationPortTakenByAnotherProgramLeavesTheChannelOffAndTheRestWorking) {
    LoopbackListener other_program(0, 2);
    start(other_program.port());
    EXPECT_EQ(nullptr, app->activation_socket);
    EXPECT_TRUE(app->ftp_server != nullptr) << "the receiver starts as usual";
    wait_for_tray();
    window().request_close();
    tray->choose("Tavro 열기");
    EXPECT_TRUE(pump_until([this] { return window().visible(); }));
}

TEST_F(ShellTest, ExitItemWhileHiddenStopsEverythingAndFreesBothPortsWithoutShowing) {
    start();
    wait_for_tray();
    ASSERT_NE(nullptr, app->activation_socket);
    std::uint16_t activation_port = app->activation_socket->port();
    ASSERT_FALSE(port_is_free(activation_port));
    ASSERT_FALSE(port_is_free(ftp_port)) << "the receiver holds its port";
    window().request_close();
    int shown_before = window().times_shown();

    tray->choose("종료");
    ASSERT_TRUE(pump_until([this] { return window().destroyed(); }));
    EXPECT_EQ(shown_before, window().times_shown()) << "quitting never shows the window";
    EXPECT_TRUE(tray->stopped());
    EXPECT_EQ(nullptr, app->activation_socket);
    EXPECT_EQ(nullptr, app->ftp_server);
    EXPECT_TRUE(port_is_free(activation_port));
    EXPECT_TRUE(port_is_free(ftp_port));
}

TEST_F(ShellTest, ExitWithoutListenerReceiverOrTrayStillEndsTheProgram) {
    LoopbackListener other_program(0, 2);
    LoopbackListener ftp_port_taken(0, 2);
    ftp_port = ftp_port_taken.port();
    start(other_program.port());
    ASSERT_EQ(nullptr, app->activation_socket);
    ASSERT_EQ(nullptr, app->ftp_server);
    app->quit_app();  // before the tray exists
    EXPECT_TRUE(window().destroyed());
}

TEST_F(ShellTest, ExitItemDuringARunEndsAtOnceAndAbandonsTheRun) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> visiting{false}, visit_ended{false};
    start(0, [&, released](const RunValues&, const LogCallback& log) {
        visiting = true;
        released.wait();
        log("this line comes after quitting");
        visit_ended = true;
    });
    wait_for_tray();
    window().show();
    window().find<gui::headless::HeadlessField>("주소록 이름").type("스캔");
    window().yes_no_answers.push_back(true);
    ASSERT_TRUE(window().find<gui::headless::HeadlessButton>("추가").click());
    ASSERT_TRUE(pump_until([&] { return visiting.load(); })) << "the run never started";
    std::uint16_t activation_port = app->activation_socket->port();

    tray->choose("종료");
    // The run never ends by itself: a quit that waited for it would not come at all.
    EXPECT_TRUE(pump_until([this] { return window().destroyed(); }, 10s)) << "quitting waits for no run";
    EXPECT_FALSE(visit_ended) << "the run is abandoned, not finished";
    EXPECT_TRUE(port_is_free(activation_port));
    EXPECT_TRUE(port_is_free(ftp_port));
    EXPECT_TRUE(tray->stopped());

    // Let the abandoned worker end before the App goes, as the process would end it.
    release.set_value();
    ASSERT_TRUE(pump_until([&] { return visit_ended.load(); }));
    toolkit.run_for(50ms);
}

}  // namespace

TEST_F(ShellTest, LargeReceiveFolderLeavesTheWindowFreeWhileAnEarlierRunsUploadIsRecovered) {
    // Years of scans, and one upload that an earlier run never finished.
    for (int year = 0; year < 100; ++year) {
        fs::path sub = folder / "scans" / ("year " + std::to_string(year));
        fs::create_directories(sub);
        for (int i = 0; i < 150; ++i) std::ofstream(sub / ("scan " + std::to_string(i) + ".pdf"));
    }
    std::ofstream(folder / "scans" / ".ftp-upload-0123456789abcdef-left.pdf") << "half";
    const std::string kept = "스캔 수신 실패: left.pdf.partial (이전 실행에서 끊김)";
    start();
    // The window is built and the receiver started before the folder has been walked.
    std::vector<std::string> at_start;
    while (auto line = app->logs.pop()) at_start.push_back(*line);
    EXPECT_EQ(at_start.end(), std::find(at_start.begin(), at_start.end(), kept)) << "the start waited for the walk";
    for (const auto& line : at_start) app->log_text->append(line + "\n");
    // The window's loop goes on meanwhile, and the line comes when the walk is done.
    EXPECT_TRUE(pump_until([&] { return app->log_text->text().find(kept) != std::string::npos; }, 30s))
        << app->log_text->text();
    EXPECT_TRUE(fs::exists(folder / "scans" / "left.pdf.partial"));
}
