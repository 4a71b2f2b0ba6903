// The real Windows tray icon: its hidden window, its menu driven by the keyboard, its
// return after an Explorer restart and its removal.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "testing/eventually.h"
#include "tray/tray_icon.h"

namespace {

using namespace std::chrono_literals;

constexpr UINT NOTIFY_MESSAGE = WM_APP + 1;  // as the icon's window expects it
constexpr UINT ICON_ID = 1;

// What the icon posted, with the calls run on this (the "GUI") thread on demand.
class PostedCalls {
public:
    tray::PostFunction post_function() {
        return [this](tray::Action action) {
            std::lock_guard hold(lock);
            calls.push_back(std::move(action));
            arrived.notify_all();
        };
    }
    bool run_next(std::chrono::milliseconds limit) {
        std::unique_lock hold(lock);
        if (!arrived.wait_for(hold, testing_support::scaled(limit), [this] { return !calls.empty(); })) return false;
        auto call = std::move(calls.front());
        calls.erase(calls.begin());
        hold.unlock();
        call();
        return true;
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<tray::Action> calls;
};

bool icon_present(HWND window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = ICON_ID;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"probe");
    return Shell_NotifyIconW(NIM_MODIFY, &data);
}

class NativeTrayIcon : public ::testing::Test {
protected:
    void SetUp() override {
        identifier = "TrayTest" + std::to_string(GetCurrentProcessId());
        try {
            icon = tray::make_native_tray_icon({identifier, "Tray test", {},
                                                {{"열기", [this] { chosen.push_back("열기"); }},
                                                 {"종료", [this] { chosen.push_back("종료"); }}},
                                                posted.post_function()});
        } catch (const tray::TrayUnavailable& e) {
            if (_wgetenv(L"TAVRO_TEST_NEEDS_DISPLAY")) FAIL() << "no notification area on the display given: " << e.what();
            GTEST_SKIP() << "no notification area here: " << e.what();
        }
        window = FindWindowW(L"TrayIconWindow", platform::to_wide(identifier).c_str());
        ASSERT_NE(nullptr, window) << "the icon's own window";
        if (!icon_present(window)) {
            if (_wgetenv(L"TAVRO_TEST_NEEDS_DISPLAY")) FAIL() << "the display given shows no tray icons";
            GTEST_SKIP() << "this desktop shows no tray icons";
        }
    }
    void TearDown() override {
        if (icon) icon->stop();
    }

    std::string identifier;
    PostedCalls posted;
    std::vector<std::string> chosen;
    std::shared_ptr<tray::TrayIcon> icon;
    HWND window = nullptr;
};

TEST_F(NativeTrayIcon, HiddenWindowOwnsTheIconAndTheMenuPostsTheChosenItem) {
    EXPECT_FALSE(IsWindowVisible(window));
    struct Case {
        LPARAM click;
        int downs;
        const char* expected;
    };
    const Case cases[] = {{WM_RBUTTONUP, 1, "열기"}, {WM_LBUTTONUP, 2, "종료"}};
    for (const auto& c : cases) {
        chosen.clear();
        PostMessageW(window, NOTIFY_MESSAGE, ICON_ID, c.click);
        for (int i = 0; i < c.downs; ++i) PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
        ASSERT_TRUE(posted.run_next(5s)) << "nothing was posted for " << c.expected;
        EXPECT_EQ(std::vector<std::string>{c.expected}, chosen);
    }
}

// The menu is made at each click from the items as they are then.
TEST_F(NativeTrayIcon, AnItemAddedWhileRunningIsInTheNextMenuUntilRemoved) {
    icon->add_menu_item(0, {"고치기", [this] { chosen.push_back("고치기"); }});
    for (const char* expected : {"고치기", "열기"}) {
        chosen.clear();
        PostMessageW(window, NOTIFY_MESSAGE, ICON_ID, WM_RBUTTONUP);
        PostMessageW(window, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageW(window, WM_KEYDOWN, VK_RETURN, 0);
        ASSERT_TRUE(posted.run_next(5s)) << "nothing was posted for " << expected;
        EXPECT_EQ(std::vector<std::string>{expected}, chosen);
        icon->remove_menu_item("고치기");
    }
}

TEST_F(NativeTrayIcon, NoticeIsTheIconsBalloonAndItsClickPostsItsAction) {
    icon->notify("스캔 수신", "scan.pdf", [this] { chosen.push_back("notice"); });
    PostMessageW(window, NOTIFY_MESSAGE, ICON_ID, NIN_BALLOONUSERCLICK);
    ASSERT_TRUE(posted.run_next(5s)) << "the click posted nothing";
    EXPECT_EQ(std::vector<std::string>{"notice"}, chosen);
}

TEST_F(NativeTrayIcon, IconComesBackWhenTheTaskbarIsCreatedAgainAndLeavesWhenStopped) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = ICON_ID;
    Shell_NotifyIconW(NIM_DELETE, &data);  // as if Explorer had gone
    ASSERT_FALSE(icon_present(window));
    SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(icon_present(window));
    SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(icon->usable()) << "a taskbar created again while the icon is still there keeps it";

    icon->stop();
    EXPECT_TRUE(icon->stopped());
    EXPECT_FALSE(icon_present(window)) << "the icon is gone when stop returns";
    EXPECT_FALSE(icon->usable());
    EXPECT_TRUE(testing_support::eventually([this] { return !IsWindow(window); }, 2s, "the tray thread closes its window"));
    SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_FALSE(icon_present(window)) << "a stopped icon never comes back";
}

}  // namespace
