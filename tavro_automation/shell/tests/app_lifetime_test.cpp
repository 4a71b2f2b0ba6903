// An App destroyed while its threads, timers and posted calls still run: none of them may
// touch it afterwards. The program never destroys its App; tests do, at any moment. A
// fault here is a use after free, which AddressSanitizer shows (tests/checks/
// app-address-sanitizer runs these there); without it the cases mostly pass by luck.
#include <future>

#include "app_fixture.h"
#include "ftp_test_client.h"
#include "testing/eventually.h"

namespace {

// Enough for a walk that outlasts the stop by far; Wine takes about 8 ms for each.
#ifdef _WIN32
constexpr int PLANTED_UPLOADS = 300;
#else
constexpr int PLANTED_UPLOADS = 15000;
#endif

std::size_t kept_uploads(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".partial";
    return count;
}

class AppLifetime : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        write_settings({{"ftp_folder", text(receive_folder)}});
    }
};

// The receiver's thread first gives back what an earlier run left unfinished, one log line
// each; the App goes while that walk has most of its way ahead.
TEST_F(AppLifetime, DestroyedDuringTheRecoveryWalkTheWalkLogsNothingIntoIt) {
    fs::create_directories(receive_folder);
    for (int i = 0; i < PLANTED_UPLOADS; ++i)
        ftp_test::write_file(receive_folder / (".ftp-upload-0123456789abcdef-scan" + std::to_string(i) + ".pdf"), "");
    start();
    app.reset();
    EXPECT_TRUE(testing_support::eventually([&] { return kept_uploads(receive_folder) == PLANTED_UPLOADS; }, 120s,
                                            "the walk renames every abandoned upload"));
}

// The worker logs and posts the buttons' re-enabling when its visit ends.
TEST_F(AppLifetime, DestroyedDuringARunTheWorkerReachesNothingOfIt) {
    std::promise<void> visit_began, app_gone, visit_ended;
    options.visit = [&](const RunValues&, const LogCallback& log) {
        visit_began.set_value();
        app_gone.get_future().wait();
        log("오류: 방문 중에 끝남");
        visit_ended.set_value();
    };
    start({{"RICOH IM C3000", "127.0.0.1:9"}});
    field("주소록 이름").type("스캔PC");
    window().yes_no_answers = {true};
    ASSERT_TRUE(button("삭제").click());
    visit_began.get_future().wait();
    app.reset();
    auto ended = visit_ended.get_future();
    app_gone.set_value();
    ASSERT_EQ(std::future_status::ready, ended.wait_for(testing_support::scaled(20s)));
    toolkit().run_for(200ms);  // the worker's posted call, if it made one
}

// A stored scan posts its tray notice to the GUI thread; the App goes before that runs,
// and the pump's and the tray's timers are still set.
TEST_F(AppLifetime, DestroyedWithAnArrivalNoticeAndTimersPendingNoneOfThemRuns) {
    start();
    toolkit().run_for(300ms);  // the tray icon is there
    {
        ftp_test::Client client(static_cast<std::uint16_t>(std::stoi(port_text)));
        client.login();
        ASSERT_EQ(226, client.upload("STOR scan.pdf", "%PDF-1.4").code);
    }
    ASSERT_TRUE(testing_support::eventually([&] { return !app->logs.empty(); }, 5s, "the arrival's log line"));
    app.reset();
    toolkit().run_for(300ms);
}

}  // namespace
