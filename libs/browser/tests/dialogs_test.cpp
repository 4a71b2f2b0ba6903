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

// A pause that a loop looking for the device's answer takes: it ends once the answer may
// be there (a dialog answered, a frame's new document), else at its limit.
TEST(Dialogs, WaitForChangeEndsOnceADialogIsAnsweredOrADocumentMovesOn) {
    struct Case {
        const char* name;
        std::string work;   // the frame's script, run 200 ms after it loaded
        std::string after;  // what the frame's title is then
    };
    for (const Case& c : {Case{"dialog", "alert('변경되었습니다'); document.title = 'after'", "\"after\""},
                          Case{"new document", "location.href = '/next'", "\"next\""}}) {
        SCOPED_TRACE(c.name);
        TestSite site;
        site.page("/", html("<iframe src=\"/work\"></iframe>"));
        site.page("/work", html("<script>addEventListener('load', () => setTimeout(() => { " + c.work +
                                "; }, 200))</script>"));
        site.page("/next", html("<script>document.title = 'next'</script>"));
        Session s;
        std::vector<std::string> log;
        s.page.once_dialog([&](browser::Dialog& dialog) {
            log.push_back(dialog.message());
            dialog.accept();
        });
        s.page.navigate(site.url("/"));
        const auto frame_title = [&] {
            return s.page.evaluate("document.querySelector('iframe').contentDocument.title");
        };
        auto start = std::chrono::steady_clock::now();
        while (frame_title() != c.after && std::chrono::steady_clock::now() - start < 20s)
            s.page.wait_for_change(30000ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "each pause ended well before its limit";
        EXPECT_EQ(c.after, frame_title());
        EXPECT_EQ(c.work.rfind("alert", 0) == 0 ? std::vector<std::string>{"변경되었습니다"} : std::vector<std::string>{},
                  log);
    }

    // Nothing moves on: the pause takes its limit. (The browser tells of a quiet network
    // half a second after the load: that is a change too.)
    TestSite site;
    site.page("/", html("<p>주소록</p>"));
    Session s;
    s.page.navigate(site.url("/"));
    s.page.wait_for_timeout(1500ms);
    auto start = std::chrono::steady_clock::now();
    s.page.wait_for_change(300ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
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
