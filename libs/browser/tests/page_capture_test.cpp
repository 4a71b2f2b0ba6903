// What a page looked like, for a report: the screenshot and the HTML of every document.
#include <gtest/gtest.h>

#include "test_site.h"

using namespace browser_test;

namespace {

constexpr char STORED[] = "stored-secret-5521";
constexpr char TYPED[] = "typed-secret-8830";

// A frameset page: the work frame in this process, and in it a frame of another site
// (localhost) in a process of its own.
void serve_work_and_other_frames(TestSite& site, const std::string& work_body, const std::string& other_body) {
    site.page("/", "<!doctype html><html><head><meta charset=utf-8></head><frameset rows=\"50%,*\">"
                   "<frame src=\"/work\" name=\"work\"><frame src=\"http://localhost:" +
                       std::to_string(site.port()) + "/other\" name=\"other\"></frameset></html>");
    site.page("/work", html(work_body));
    site.page("/other", html(other_body));
}

TEST(PageCapture, EveryDocumentDownTheFramesWithoutPasswordValues) {
    // Both frames hold password fields, one with a value from the server.
    TestSite site;
    serve_work_and_other_frames(site,
                                std::string("<p>work-marker</p><input type=\"password\" name=\"a\" value=\"") + STORED +
                                    "\"><input type=\"PASSWORD\" name=\"b\"><input name=\"shown\" value=\"plain-value\">",
                                "<p>other-marker</p><input type=\"password\" name=\"c\">");
    Session s;
    s.page.navigate(site.url("/"));
    auto work = s.page.locator("frame[name=\"work\"]").content_frame();
    auto other = s.page.locator("frame[name=\"other\"]").content_frame();
    work.locator("input[name=\"b\"]").fill(TYPED);
    other.locator("input[name=\"c\"]").fill(TYPED);
    other.get_by_text("other-marker").wait_for_visible();

    const auto documents = s.page.documents_html();

    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0].frame_name, "");
    EXPECT_EQ(documents[0].url, site.url("/"));
    EXPECT_TRUE(contains(documents[0].html, "<frameset")) << documents[0].html;
    std::map<std::string, std::string> frames;
    for (std::size_t i = 1; i < documents.size(); ++i) frames[documents[i].frame_name] = documents[i].html;
    EXPECT_TRUE(contains(frames["work"], "work-marker")) << frames["work"];
    EXPECT_FALSE(contains(frames["work"], "plain-value")) << "no field keeps its value";
    EXPECT_TRUE(contains(frames["other"], "other-marker")) << frames["other"];
    for (const auto& document : documents) {
        EXPECT_FALSE(contains(document.html, STORED)) << document.html;
        EXPECT_FALSE(contains(document.html, TYPED)) << document.html;
    }
    // The page itself is left as it was.
    EXPECT_EQ(work.locator("input[name=\"a\"]").input_value(), STORED);
}

TEST(PageCapture, DocumentsKeepNoScriptHandlerOrFieldValueButNamesAndTypes) {
    TestSite site;
    site.page("/", html("<p onclick=\"leak('h1')\" id=\"p\">text-marker</p>"
                        "<a href=\" JavaScript:leak('h2')\">a</a><form action=\"javascript:leak('h3')\"></form>"
                        "<input type=\"hidden\" name=\"smtp\" value=\"hidden-secret-1\">"
                        "<input type=\"text\" name=\"shown\" value=\"text-secret-2\">"
                        "<textarea name=\"note\">area-secret-3</textarea>"
                        "<select name=\"pick\"><option value=\"a\">A</option>"
                        "<option value=\"b\" selected>B</option></select>"
                        "<svg><script>leak('s1')</script></svg>",
                        "<script>var kept = 'script-secret-4';</script>"));
    Session s;
    s.page.navigate(site.url("/"));

    const auto documents = s.page.documents_html();

    ASSERT_EQ(documents.size(), 1u);
    const std::string& page = documents[0].html;
    EXPECT_TRUE(contains(page, "text-marker")) << page;
    for (const char* gone : {"leak", "<script", "onclick", "hidden-secret-1", "text-secret-2", "area-secret-3",
                             "script-secret-4", "selected"})
        EXPECT_FALSE(contains(page, gone)) << gone << " in " << page;
    for (const char* kept : {"type=\"hidden\" name=\"smtp\"", "type=\"text\" name=\"shown\"", "name=\"note\"",
                             "name=\"pick\"", "id=\"p\""})
        EXPECT_TRUE(contains(page, kept)) << kept << " not in " << page;
}

TEST(PageCapture, MaskShownValuesHidesFieldsAndTheGivenTextsDownTheFrames) {
    TestSite site;
    serve_work_and_other_frames(site,
                                "<p id=\"echo\">you typed: echo-secret-1 and echo-secret-1</p>"
                                "<p id=\"split\">was <b>echo-se</b><i>cret-1</i>!</p>"
                                "<input type=\"text\" name=\"t\"><textarea name=\"a\"></textarea>"
                                "<input type=\"button\" name=\"b\" value=\"확인\">",
                                "<input type=\"password\" name=\"p\">");
    Session s;
    s.page.navigate(site.url("/"));
    auto work = s.page.locator("frame[name=\"work\"]").content_frame();
    auto other = s.page.locator("frame[name=\"other\"]").content_frame();
    work.locator("input[name=\"t\"]").fill(TYPED);
    work.locator("textarea[name=\"a\"]").fill(TYPED);
    other.locator("input[name=\"p\"]").fill(TYPED);

    s.page.mask_shown_values({"echo-secret-1"});

    EXPECT_EQ(work.locator("input[name=\"t\"]").input_value(), "********");
    EXPECT_EQ(work.locator("textarea[name=\"a\"]").input_value(), "********");
    EXPECT_EQ(other.locator("input[name=\"p\"]").input_value(), "********");
    EXPECT_EQ(work.locator("input[name=\"b\"]").input_value(), "확인") << "buttons keep their labels";
    EXPECT_EQ(work.locator("#echo").text_content(), "you typed: ******** and ********");
    EXPECT_EQ(work.locator("#split").text_content(), "was ********!") << "a text spread over elements";
}

TEST(PageCapture, ScreenshotIsAPng) {
    TestSite site;
    site.page("/", html("<h1>화면</h1>"));
    Session s;
    s.page.navigate(site.url("/"));

    const std::string png = s.page.screenshot_png();

    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST(PageCapture, ClosedReasonIsEmptyWhileThePageCanBeDriven) {
    TestSite site;
    site.page("/", html("<p>x</p>"));
    Session s;
    s.page.navigate(site.url("/"));
    EXPECT_EQ(s.page.closed_reason(), "");
    s.page.close();
    EXPECT_NE(s.page.closed_reason(), "");
}

}  // namespace
