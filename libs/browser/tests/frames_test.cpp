// Frame handles are lazy: found again at every action, across documents that load again.

#include <gtest/gtest.h>

#include "test_site.h"

using namespace browser_test;
using browser::Role;
using namespace std::chrono_literals;

namespace {

std::string frameset(const std::string& header) {
    return "<!doctype html><html><head><meta charset=utf-8></head><frameset rows=\"60,*\">"
           "<frame src=\"" + header + "\" title=\"머리글 영역\" name=\"header\">"
           "<frame src=\"/menu\" name=\"work\"></frameset></html>";
}

// A device-like site: header frame with log in / log out, a login form on the top-level
// page, and a work frame whose documents replace one another.
void serve_device(TestSite& site) {
    site.page("/", frameset("/header-out"));
    site.page("/home", frameset("/header-in"));
    site.page("/header-out", html("<a href=\"/login\" target=\"_top\">로그인</a>"));
    site.page("/header-in", html("<a href=\"/\" target=\"_top\">로그아웃</a>"));
    site.page("/login", html("<form action=\"/home\"><input name=\"userid_work\"><input name=\"password_work\" "
                             "type=\"password\"><button>로그인</button></form>"));
    site.page("/menu", html("<a href=\"/device\">장치 관리</a>"));
    site.page("/device", html("<a href=\"/book\">주소록</a>"));
    // The iframe sits away from the corner, with a border and padding, so that a click
    // lands on the right element only if the frame offsets are added up correctly.
    site.page("/book", html("<p>주소록</p><iframe src=\"/inner\" style=\"margin:120px 0 0 90px;border:7px solid;"
                            "padding:11px;width:300px;height:200px\"></iframe>"));
    site.page("/inner", html("<div style=\"height:150px\"></div><button style=\"margin-left:150px\" "
                             "onclick=\"document.title='inner clicked'\">확인</button>"
                             "<button onclick=\"document.title='wrong'\">확인 아님</button>"));
}

}  // namespace

TEST(Frames, HandlesSurviveNewDocumentsDownTheWholeChain) {
    TestSite site;
    serve_device(site);
    Session s;
    s.page.navigate(site.url("/"));
    auto header = s.page.get_by_title("머리글 영역").content_frame();
    header.get_by_role(Role::link, "로그인").click();
    // The form is on the top-level page now; no wait but the fill's own.
    s.page.locator("input[name=\"userid_work\"]").fill("admin");
    s.page.locator("input[name=\"password_work\"]").fill("secret");
    s.page.get_by_role(Role::button, "로그인").click();

    auto work = s.page.locator("frame[name=\"work\"]").content_frame();
    work.get_by_role(Role::link, "장치 관리").click();
    work.get_by_role(Role::link, "주소록").click();  // the same handle, another document
    auto inner = work.locator("iframe").content_frame();
    inner.get_by_role(Role::button, "확인", true).click();
    EXPECT_EQ("\"inner clicked\"", s.page.evaluate(
        "document.querySelector('frame[name=work]').contentDocument.querySelector('iframe').contentDocument.title"));

    // The header handle taken before the login still works on the new frameset's header.
    header.get_by_role(Role::link, "로그아웃").click();
    header.get_by_role(Role::link, "로그인").wait_for_visible();
    EXPECT_EQ(site.url("/"), s.page.url());
}

TEST(Frames, FrameOfAnotherSiteInItsOwnProcessTakesActionsAndDialogs) {
    // localhost and 127.0.0.1 are different sites: the browser puts the iframe in a process
    // of its own. Both stay on loopback.
    TestSite site;
    site.page("/", html("<iframe style=\"margin:80px 0 0 60px\" src=\"http://localhost:" + std::to_string(site.port()) +
                        "/other\"></iframe><script>addEventListener('message', e => document.title = e.data)</script>"));
    site.page("/other", html("<input name=\"folderServerNameIn\"><button onclick=\"parent.postMessage("
                             "(confirm('저장할까요?') ? 'saved ' : 'kept ') + document.querySelector('input').value, '*')\">"
                             "확인</button>"));
    Session s;
    s.page.navigate(site.url("/"));
    auto other = s.page.locator("iframe").content_frame();
    other.locator("input[name=\"folderServerNameIn\"]").fill("192.168.0.7");
    std::string message;
    s.page.once_dialog([&](browser::Dialog& dialog) {
        message = dialog.message();
        dialog.accept();
    });
    other.get_by_role(Role::button, "확인").click();
    EXPECT_EQ("저장할까요?", message);
    s.page.wait_for_timeout(100ms);
    EXPECT_EQ("\"saved 192.168.0.7\"", s.page.evaluate("document.title"));
}

TEST(Frames, FailuresNameTheFrameInTheLocator) {
    TestSite site;
    serve_device(site);
    Session s;
    s.page.navigate(site.url("/"));
    auto header = s.page.get_by_title("머리글 영역").content_frame();
    struct Case {
        browser::Locator locator;
        std::string error;
    };
    const std::vector<Case> cases = {
        {header.get_by_role(Role::link, "로그아웃"),
         "click on link \"로그아웃\" inside frame title \"머리글 영역\" timed out after 300 ms: not found"},
        {s.page.locator("frame[name=nothing]").content_frame().get_by_text("주소록"),
         "click on text \"주소록\" inside frame css \"frame[name=nothing]\" timed out after 300 ms: "
         "frame element css \"frame[name=nothing]\" not found"},
        {s.page.locator("frame").content_frame().get_by_text("주소록"),
         "click on text \"주소록\" inside frame css \"frame\" failed (time limit 300 ms): "
         "frame element css \"frame\": 2 elements match"},
    };
    for (const auto& c : cases) {
        try {
            c.locator.click(300ms);
            ADD_FAILURE() << "no error for " << c.locator.describe();
        } catch (const browser::Error& e) {
            EXPECT_EQ(c.error, e.what());
        }
    }
}
