// Finding elements: roles and accessible names, text, titles, filters, first, count, strictness.

#include <gtest/gtest.h>

#include "test_site.h"

using namespace browser_test;
using browser::Role;
using namespace std::chrono_literals;

namespace {

// Every element that can be clicked carries an id; the page records the last one clicked.
const char* const ROLES_PAGE = R"(
<a id="login" href="#">로그인</a>
<a id="no-href">로그인 없음</a>
<a id="img-link" href="#"><img alt="상세 보기" src="data:,"></a>
<button id="next">다음으로   이동</button>
<input id="ok" type="submit" value="확인">
<input id="plain" type="button" value="Go">
<div id="div-button" role="button" aria-label="Labelled">icon</div>
<span id="label-source">From elsewhere</span><button id="labelled-by" aria-labelledby="label-source">ignored</button>
<label><input id="ftp" type="radio" name="proto" value="ftp"> FTP</label>
<label><input id="smb" type="radio" name="proto" value="smb"> SMB</label>
<input id="agree" type="checkbox"><label for="agree">동의</label>
<table>
  <thead><tr><th id="col-name">열 이름</th></tr></thead>
  <tbody>
    <tr><th id="row-name">이름</th><td>값</td></tr>
  </tbody>
</table>
<ul><li id="delete">삭제</li><li id="change">변경</li></ul>
<button id="gone" style="display:none">숨김</button>
<button id="aria-gone" aria-hidden="true">숨김</button>
<a id="invisible" href="#" style="visibility:hidden">숨김</a>
<script>
  document.addEventListener('click', e => { window.last = e.target.closest('[id]').id; }, true);
</script>
)";

}  // namespace

TEST(Locators, RolesAndAccessibleNamesFindWhatBrowsersExpose) {
    TestSite site;
    site.page("/roles", html(ROLES_PAGE));
    Session s;
    s.page.navigate(site.url("/roles"));
    struct Case {
        Role role;
        std::string name;
        bool exact;
        std::string clicked;  // the one element expected, by id; empty: no match
    };
    const std::vector<Case> cases = {
        {Role::link, "로그인", true, "login"},           // a without href is no link
        {Role::link, "상세", false, "img-link"},         // named by the image's alt text
        {Role::button, "다음으로 이동", false, "next"},  // runs of white space collapse
        {Role::button, "확인", false, "ok"},             // input type=submit, by its value
        {Role::button, "go", false, "plain"},            // loose matching ignores case
        {Role::button, "Go", true, "plain"},
        {Role::button, "go", true, ""},                  // exact matching does not
        {Role::button, "labelled", false, "div-button"}, // explicit role, aria-label
        {Role::button, "From elsewhere", false, "labelled-by"},
        {Role::radio, "FTP", false, "ftp"},              // named by its enclosing label
        {Role::checkbox, "동의", false, "agree"},        // named by label for=
        {Role::rowheader, "이름", false, "row-name"},    // a th beside data cells heads its row
        {Role::columnheader, "열 이름", false, "col-name"},
        {Role::listitem, "", false, ""},                 // two items: see the count below
        {Role::button, "숨김", false, ""},               // display:none and aria-hidden do not match
        {Role::link, "숨김", false, ""},                 // nor visibility:hidden
    };
    for (const auto& c : cases) {
        auto locator = s.page.get_by_role(c.role, c.name, c.exact);
        SCOPED_TRACE(locator.describe());
        if (c.clicked.empty()) {
            EXPECT_NE(1, locator.count());
            continue;
        }
        ASSERT_EQ(1, locator.count());
        locator.click();
        EXPECT_EQ("\"" + c.clicked + "\"", s.page.evaluate("window.last"));
    }
    EXPECT_EQ(2, s.page.get_by_role(Role::listitem).count());
    EXPECT_EQ(0, s.page.get_by_role(Role::button, "숨김").count());
    s.page.get_by_role(Role::listitem).filter_has_text("삭제").click();
    EXPECT_EQ("\"delete\"", s.page.evaluate("window.last"));
}

TEST(Locators, TextMatchesInnermostElementLooselyOrExactly) {
    TestSite site;
    site.page("/text", html(R"(
      <table id="book">
        <tr id="r1"><td><a href="#">(구) 스캔PC</a></td></tr>
        <tr id="r2"><td><a href="#" id="exact">스캔PC</a></td></tr>
        <tr id="r3"><td>Scan
            PC <b>Office</b></td></tr>
        <tr id="r4"><td><a href="#" id="icon-name"><img src="data:," alt="폴더"> 스캔 폴더</a></td></tr>
        <tr id="r5"><td><input type="button" value="보내기"><input type="image" src="data:," alt="그림 단추"></td></tr>
      </table>
      <p style="display:none">스캔PC</p>)"));
    Session s;
    s.page.navigate(site.url("/text"));
    struct Case {
        std::string text;
        bool exact;
        int count;
    };
    const std::vector<Case> cases = {
        {"스캔PC", false, 2},         // both links, not their cells and rows, not the hidden p
        {"스캔PC", true, 1},          // only the whole text
        {"scan pc", false, 1},        // case and white space do not matter when loose
        {"Scan PC Office", true, 1},  // the cell: its text runs across the <b>
        {"Scan PC", true, 0},
        {"없는 이름", false, 0},
        {"스캔 폴더", true, 1},       // an icon's alt text is no part of the text
        {"폴더 스캔", false, 0},
        {"보내기", true, 1},          // a button's value is
        {"그림 단추", false, 0},      // an image button's alt text is not
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.count, s.page.get_by_text(c.text, c.exact).count()) << c.text << (c.exact ? " exact" : "");
    EXPECT_EQ("스캔PC", s.page.get_by_text("스캔PC", true).text_content());
    // The accessible name keeps the alt text, as browsers expose it.
    EXPECT_EQ(1, s.page.get_by_role(Role::link, "폴더 스캔 폴더", true).count());
    EXPECT_EQ(1, s.page.get_by_role(Role::button, "그림 단추").count());
}

TEST(Locators, RowOfAnEntryChainsFilterFirstAndInnerLocators) {
    // The name of one entry is part of an earlier entry's name: the first row that holds it wins.
    TestSite site;
    site.page("/book", html(R"(
      <table>
        <tr><th>이름</th><td>선택</td></tr>
        <tr id="old"><td>(구) 스캔PC</td><td><img src="data:," alt="a"><img src="data:," alt="b"></td>
            <td><input type="checkbox" id="c-old"></td></tr>
        <tr id="new"><td>스캔PC</td><td></td><td><input type="checkbox" id="c-new"></td></tr>
      </table>)"));
    Session s;
    s.page.navigate(site.url("/book"));
    auto rows = s.page.locator("tr").filter_has_text("스캔PC");
    EXPECT_EQ(2, rows.count());
    auto row = rows.first();
    EXPECT_EQ(2, row.locator("img").count());
    EXPECT_EQ(0, s.page.locator("tr").filter_has_text("스캔PC").locator("td").filter_has_text("없음").count());
    row.get_by_role(Role::checkbox).check();
    EXPECT_TRUE(s.page.locator("#c-old").is_checked());
    EXPECT_FALSE(s.page.locator("#c-new").is_checked());
    // From the exact name up to its own row instead.
    s.page.get_by_text("스캔PC", true).closest("tr").get_by_role(Role::checkbox).check();
    EXPECT_TRUE(s.page.locator("#c-new").is_checked());
}

TEST(Locators, ActionOnSeveralMatchesFailsAtOnceNamingHowMany) {
    TestSite site;
    site.page("/many", html("<button>다음으로 이동</button><button>다음으로 이동</button><button>다음</button>"));
    Session s;
    s.page.navigate(site.url("/many"));
    auto start = std::chrono::steady_clock::now();
    try {
        s.page.get_by_role(Role::button, "다음").click(20000ms);
        FAIL() << "no error";
    } catch (const browser::Error& e) {
        EXPECT_STREQ("click on button \"다음\" failed (time limit 20000 ms): 3 elements match", e.what());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "well before the click's own limit";
    s.page.get_by_role(Role::button, "다음").first().click();  // first lifts the rule
}

TEST(Locators, RejectedSelectorFailsAtOnceWithTheBrowsersReason) {
    TestSite site;
    site.page("/p", html("<p>x</p>"));
    Session s;
    s.page.navigate(site.url("/p"));
    try {
        s.page.locator("#form_STEP >>> [").click();
        FAIL() << "no error";
    } catch (const browser::Error& e) {
        EXPECT_NE(std::string(e.what()).find("rejects the selector \"#form_STEP >>> [\""), std::string::npos)
            << e.what();
    }
}
