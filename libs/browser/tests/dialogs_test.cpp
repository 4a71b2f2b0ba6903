// Dialogs: a one-shot handler takes the next one, from the page or any frame; the rest are dismissed.

#include <gtest/gtest.h>

#include <thread>

#include "test_site.h"

using namespace browser_test;
using browser::Role;
using namespace std::chrono_literals;

TEST(Dialogs, OneShotHandlerTakesTheNextDialogThenDialogsAreDismissed) {
    TestSite site;
    site.page("/two", html("<button onclick=\"const a = confirm('첫째'); const b = confirm('둘째'); "
                           "document.title = a + ',' + b\">삭제</button>"));
    Session s;
    s.page.navigate(site.url("/two"));
    std::vector<std::string> seen;
    std::thread::id handler_thread;
    s.page.once_dialog([&](browser::Dialog& dialog) {
        seen.push_back(dialog.type() + " " + dialog.message());
        handler_thread = std::this_thread::get_id();
        dialog.accept();
    });
    s.page.get_by_role(Role::button, "삭제").click();
    EXPECT_EQ(std::vector<std::string>{"confirm 첫째"}, seen);
    EXPECT_EQ(std::this_thread::get_id(), handler_thread);
    EXPECT_EQ("\"true,false\"", s.page.evaluate("document.title"));

    // No handler at all: dismissed, and the click does not hang on it.
    auto start = std::chrono::steady_clock::now();
    s.page.get_by_role(Role::button, "삭제").click(20000ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "well before the click's own limit";
    EXPECT_EQ("\"false,false\"", s.page.evaluate("document.title"));
}

TEST(Dialogs, DialogOfAFrameReachesTheHandlerDuringAFixedWait) {
    TestSite site;
    site.page("/", html("<iframe src=\"/work\"></iframe>"));
    site.page("/work", html("<script>setTimeout(() => { alert('변경되었습니다'); document.title = 'after'; }, 200)"
                            "</script>"));
    Session s;
    std::vector<std::string> log;
    s.page.once_dialog([&](browser::Dialog& dialog) {
        log.push_back("알람 확인 " + dialog.message());
        dialog.accept();
    });
    s.page.navigate(site.url("/"));
    auto start = std::chrono::steady_clock::now();
    s.page.wait_for_timeout(700ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 700ms);  // a plain pause, not cut short
    EXPECT_EQ(std::vector<std::string>{"알람 확인 변경되었습니다"}, log);
    EXPECT_EQ("\"after\"", s.page.evaluate("document.querySelector('iframe').contentDocument.title"));
}

TEST(Dialogs, HandlerThatLeavesTheDialogOpenGetsItDismissed) {
    TestSite site;
    site.page("/", html("<button onclick=\"document.title = String(confirm('확인?'))\">확인</button>"));
    Session s;
    s.page.navigate(site.url("/"));
    bool called = false;
    s.page.once_dialog([&](browser::Dialog&) { called = true; });
    s.page.get_by_role(Role::button, "확인").click();
    EXPECT_TRUE(called);
    EXPECT_EQ("\"false\"", s.page.evaluate("document.title"));
}
