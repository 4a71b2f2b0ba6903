#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(Text, RoundTripsUtf8ThroughWide) {
    for (std::string s : {"", "abc", "스캔PC", "C:\\Scan\\받은 편지", "emoji \xF0\x9F\x93\xA0 fax"}) {
        EXPECT_EQ(s, platform::to_utf8(platform::to_wide(s))) << s;
    }
    EXPECT_EQ(std::wstring(L"\uC2A4\uCE94"), platform::to_wide("스캔"));
}

TEST(Text, ValidatesUtf8) {
    struct Case { std::string bytes; bool valid; };
    const Case cases[] = {
        {"plain", true},
        {"한국어", true},
        {"\xC0\xAF", false},          // overlong slash
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xE2\x82", false},          // cut off
        {"\xB5\xB5", false},          // CP949 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(c.valid, platform::is_valid_utf8(c.bytes)) << c.bytes;
    EXPECT_EQ("a\xEF\xBF\xBD" "b", platform::to_utf8(platform::to_wide("a\xFF" "b")));
}

TEST(Text, DecodesKoreanCodePage) {
    // "스캔" in CP949.
    auto decoded = platform::code_page_to_utf8("\xBD\xBA\xC4\xB5", platform::KOREAN_CODE_PAGE);
    ASSERT_TRUE(decoded);
    EXPECT_EQ("스캔", *decoded);
    EXPECT_FALSE(platform::code_page_to_utf8("\xBD", platform::KOREAN_CODE_PAGE));
}

}  // namespace
