// Actions wait for their element the way a user would, then act with real input events.

#include <gtest/gtest.h>

#include "test_site.h"

using namespace browser_test;
using browser::Role;
using namespace std::chrono_literals;

// Each page holds a button that cannot be clicked at first; a script mends it after 300 ms
// when the page is opened with ?mend. The page itself tells whether the click came after
// the mend (the timer starts while the page is parsed, before the navigation returns, so
// a clock outside the page cannot say). Without the mend the click times out naming what
// it saw.
struct Unclickable {
    const char* name;
    std::string body;
    std::string mend;
    std::string seen;
};

void PrintTo(const Unclickable& u, std::ostream* os) { *os << u.name; }

class ClickWaits : public testing::TestWithParam<Unclickable> {};

TEST_P(ClickWaits, UntilTheElementCanTakeIt) {
    const auto& c = GetParam();
    TestSite site;
    site.page("/", html(c.body + "<script>document.addEventListener('click', e => { if (e.target.id === 'b') "
                                 "document.title = 'clicked ' + e.isTrusted + (window.mended ? ' after' : ' before'); });"
                                 "if (location.search === '?mend') setTimeout(() => { " + c.mend +
                                 "; window.mended = true; }, 300);</script>",
                        "<style>@keyframes slide { from { left: 0 } to { left: 400px } }</style>"));
    Session s;
    s.page.navigate(site.url("/?mend"));
    s.page.get_by_role(Role::button, "확인").click();
    // A real, trusted click, and only once the button could take it.
    EXPECT_EQ("\"clicked true after\"", s.page.evaluate("document.title"));

    s.page.navigate(site.url("/"));
    EXPECT_EQ("click on css \"#b\" timed out after 1000 ms: " + c.seen,
              error_of([&] { s.page.locator("#b").click(1000ms); }));
    EXPECT_EQ("\"\"", s.page.evaluate("document.title"));
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ClickWaits,
    testing::Values(
        Unclickable{"late", "", "document.body.insertAdjacentHTML('beforeend', '<button id=b>확인</button>')",
                    "not found"},
        Unclickable{"hidden", "<button id=b style='display:none'>확인</button>", "b.style.display = ''", "not visible"},
        Unclickable{"invisible", "<button id=b style='visibility:hidden'>확인</button>", "b.style.visibility = ''",
                    "not visible"},
        Unclickable{"disabled", "<button id=b disabled>확인</button>", "b.disabled = false", "not enabled"},
        Unclickable{"covered",
                    "<button id=b>확인</button><div id=cover style='position:fixed;inset:0;background:#fff'></div>",
                    "cover.remove()", "covered by <div id=\"cover\">"},
        Unclickable{"moving",
                    "<button id=b style='position:relative;animation:slide 1s linear infinite alternate'>확인</button>",
                    "b.style.animation = 'none'", "not stable"},
        // Moved by the page's own script on every animation frame.
        Unclickable{"moved_by_script",
                    "<button id=b style='position:relative'>확인</button><script>let x = 0; window.moving = true;"
                    "(function step() { b.style.left = (x = (x + 7) % 400) + 'px';"
                    " if (window.moving) requestAnimationFrame(step); })();</script>",
                    "window.moving = false", "not stable"}),
    [](const testing::TestParamInfo<Unclickable>& info) { return std::string(info.param.name); });

// The page's script that makes its button work comes after the button, and the parser
// reaches it only once the script before it has arrived: a busy PC or a slow device
// shows the button that long before it does anything.
TEST(Actions, ActionsWaitUntilThePageHasRunItsScripts) {
    TestSite site;
    site.page("/", html("<a href='/wizard'>사용자 추가</a>"));
    site.page("/late.js", "window.late = true;");
    site.page("/wizard", html("<button id=next>다음으로 이동</button><input id=entry>"
                              "<script src='/late.js?delay=1000'></script><script>"
                              "next.addEventListener('click', () => document.title = 'next ' + entry.value);"
                              "entry.value = '';</script>"));
    Session s;
    s.page.navigate(site.url("/"));
    s.page.get_by_role(Role::link, "사용자 추가").click();
    s.page.locator("#entry").fill("스캔PC");
    s.page.get_by_role(Role::button, "다음으로 이동").click();
    EXPECT_EQ("\"next 스캔PC\"", s.page.evaluate("document.title"));
}

TEST(Actions, ElementReplacedBetweenActionsIsFoundAgain) {
    TestSite site;
    site.page("/swap", html(R"(<div id="box"><button>다음으로 이동</button></div><script>
        let n = 0;
        document.addEventListener('click', () => {
          n++;
          box.innerHTML = '<button>다음으로 이동</button>';  // a new element each time
        });</script>)"));
    Session s;
    s.page.navigate(site.url("/swap"));
    auto next = s.page.get_by_role(Role::button, "다음으로 이동");
    for (int i = 0; i < 3; ++i) next.click();
    EXPECT_EQ("3", s.page.evaluate("n"));
}

// The mark moves from one row to the other while the action waits for the buttons to be
// enabled: the row that holds it now is the one acted on, whatever an earlier look saw.
TEST(Actions, TextThatChangesDuringTheWaitIsReadAfresh) {
    TestSite site;
    site.page("/rows", html(R"(<table>
        <tr><td id=first>선택됨</td><td><button id=a disabled>변경</button></td></tr>
        <tr><td id=second>대기</td><td><button id=b disabled>변경</button></td></tr></table><script>
        document.addEventListener('click', e => { if (e.target.localName === 'button') document.title = e.target.id; });
        setTimeout(() => {
          first.textContent = '대기';
          second.textContent = '선택됨';
          for (const b of document.querySelectorAll('button')) b.disabled = false;
        }, 300);</script>)"));
    Session s;
    const std::vector<std::function<browser::Locator()>> row_buttons = {
        [&] { return s.page.locator("tr").filter_has_text("선택됨").get_by_role(Role::button); },
        [&] { return s.page.get_by_text("선택됨", true).closest("tr").locator("button"); },
    };
    for (const auto& button : row_buttons) {
        s.page.navigate(site.url("/rows"));
        SCOPED_TRACE(button().describe());
        button().click();
        EXPECT_EQ("\"b\"", s.page.evaluate("document.title"));
    }
}

TEST(Actions, FillReplacesTheWholeValueWithInputEvents) {
    TestSite site;
    site.page("/form", html(R"(
        <input name="folderPortNoIn" value="2121">
        <input name="wk_folderPasswordIn" type="password" value="old">
        <textarea name="note">line one</textarea>
        <input name="locked" readonly value="x"><input name="off" disabled>
        <script>
          window.inputs = 0;
          document.addEventListener('input', e => { if (e.isTrusted || e.target.type !== 'text') window.inputs++; });
        </script>)"));
    Session s;
    s.page.navigate(site.url("/form"));
    auto port = s.page.locator("input[name=\"folderPortNoIn\"]");
    port.fill("21");
    EXPECT_EQ("21", port.input_value());
    port.fill("");  // empty text empties it
    EXPECT_EQ("", port.input_value());
    auto password = s.page.locator("input[name=\"wk_folderPasswordIn\"]");
    password.fill("새 비밀 번호");
    EXPECT_EQ("새 비밀 번호", password.input_value());
    s.page.locator("textarea").fill("두 번째\n줄");
    EXPECT_EQ("두 번째\n줄", s.page.locator("textarea").input_value());
    EXPECT_NE("0", s.page.evaluate("window.inputs"));

    struct Refused {
        std::string field;
        std::string seen;
    };
    for (const auto& r : std::vector<Refused>{{"locked", "read-only"}, {"off", "not enabled"}, {"missing", "not found"}}) {
        const std::string secret = "hunter2-비밀";
        std::string error = error_of([&] { s.page.locator("input[name=" + r.field + "]").fill(secret, 300ms); });
        EXPECT_TRUE(contains(error, "fill css \"input[name=" + r.field + "]\" timed out after 300 ms: " + r.seen))
            << error;
        EXPECT_FALSE(contains(error, secret)) << error;  // a value to fill may be a password
    }
}

// The browser keeps only the start of a longer value; the driver refuses it instead.
TEST(Actions, FillRefusesAValueLongerThanTheFieldsMaxlengthAndTypesNothing) {
    TestSite site;
    site.page("/form", html("<input name=entryNameIn maxlength=6 value='old'><input name=free>"));
    Session s;
    s.page.navigate(site.url("/form"));
    auto name = s.page.locator("input[name=entryNameIn]");
    name.fill("😀😀😀");  // three characters, six UTF-16 units as the browser counts: fits
    EXPECT_EQ("😀😀😀", name.input_value());
    name.fill("스캔PC-1");  // six characters: fits
    for (const std::string too_long : {"스캔PC-12", "😀😀😀😀"}) {
        try {
            name.fill(too_long, 1000ms);
            ADD_FAILURE() << too_long << " was typed";
        } catch (const browser::ValueTooLong& e) {
            EXPECT_EQ(e.limit(), 6);
            EXPECT_FALSE(contains(e.what(), too_long)) << e.what();
        }
    }
    EXPECT_EQ("스캔PC-1", name.input_value()) << "nothing of the refused values was typed";
    s.page.locator("input[name=free]").fill("스캔PC-3층-복사실");
    EXPECT_EQ("스캔PC-3층-복사실", s.page.locator("input[name=free]").input_value());
}

TEST(Actions, VisibleTextIsWhatTheUserSeesAndMainDocumentsAreCounted) {
    TestSite site;
    site.page("/", html("<h1>등록 실패</h1><p>주소록이   가득 찼습니다.</p><p style='display:none'>숨은 글</p>"
                        "<a href='/next'>주소록으로</a>"));
    site.page("/next", html("<p>다음</p>"));
    Session s;
    const std::size_t before = s.page.main_document_count();
    s.page.navigate(site.url("/"));
    EXPECT_EQ(s.page.main_document_count(), before + 1);
    const std::string text = s.page.locator("body").visible_text();
    EXPECT_TRUE(contains(text, "등록 실패")) << text;
    EXPECT_TRUE(contains(text, "주소록이 가득 찼습니다.")) << text;
    EXPECT_FALSE(contains(text, "숨은 글")) << text;
    s.page.get_by_role(Role::link, "주소록으로").click();
    s.page.get_by_text("다음").wait_for_visible();
    EXPECT_EQ(s.page.main_document_count(), before + 2);
}

TEST(Actions, CheckTicksOnlyWhatIsNotTickedAndVerifiesIt) {
    TestSite site;
    site.page("/check", html(R"(
        <input type="checkbox" id="a"><input type="checkbox" id="b" checked>
        <label><input type="radio" name="p" id="smb" checked>SMB</label>
        <label><input type="radio" name="p" id="ftp">FTP</label>
        <input type="checkbox" id="stubborn" onclick="return false">
        <button id="not-a-box">x</button>
        <script>window.clicks = 0; document.addEventListener('click', () => window.clicks++);</script>)"));
    Session s;
    s.page.navigate(site.url("/check"));
    s.page.locator("#a").check();
    s.page.locator("#b").check();  // already ticked: stays, not clicked
    EXPECT_EQ("1", s.page.evaluate("window.clicks"));
    s.page.get_by_role(Role::radio, "FTP").check();
    EXPECT_EQ("[true,true,false,true]", s.page.evaluate("[a.checked, b.checked, smb.checked, ftp.checked]"));
    s.page.locator("input[type=checkbox]").nth(1).uncheck();
    s.page.locator("#b").uncheck();  // already unticked: stays, not clicked
    EXPECT_EQ("[true,false,3]", s.page.evaluate("[a.checked, b.checked, window.clicks]"));

    EXPECT_EQ("check css \"#stubborn\" failed (time limit 5000 ms): the click did not tick it",
              error_of([&] { s.page.locator("#stubborn").check(); }));
    EXPECT_EQ("check css \"#not-a-box\" failed (time limit 5000 ms): not a checkbox or radio button",
              error_of([&] { s.page.locator("#not-a-box").check(); }));
    EXPECT_EQ("uncheck css \"#ftp\" failed (time limit 5000 ms): not a checkbox",
              error_of([&] { s.page.locator("#ftp").uncheck(); }));
}

TEST(Actions, WaitForVisibleReturnsWhenShownAndTimesOutOtherwise) {
    TestSite site;
    site.page("/late", html("<button id=b style='display:none'>확인</button>"
                            "<script>if (location.search) setTimeout(() => b.style.display = '', 300)</script>"));
    Session s;
    s.page.navigate(site.url("/late?show"));
    s.page.get_by_role(Role::button, "확인").wait_for_visible();
    s.page.navigate(site.url("/late"));
    EXPECT_EQ("wait for css \"#b\" to be visible timed out after 500 ms: not visible",
              error_of([&] { s.page.locator("#b").wait_for_visible(500ms); }));
}
