#include <gtest/gtest.h>

#include "shortcut.h"

namespace {

// Each case: a value and how it must stand inside a single-quoted PowerShell string.
struct QuoteCase {
    const char* value;
    const char* quoted;
};

class Quote : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, DoublesEverySingleQuoteOfPowerShellAndNothingElse) {
    EXPECT_EQ(GetParam().quoted, installer::quote(GetParam().value));
}

INSTANTIATE_TEST_SUITE_P(
    Values, Quote,
    testing::Values(QuoteCase{"C:\\Program Files\\Tavro\\Tavro.exe", "C:\\Program Files\\Tavro\\Tavro.exe"},
                    QuoteCase{"", ""},
                    QuoteCase{"C:\\Users\\O'Neil\\Desktop", "C:\\Users\\O''Neil\\Desktop"},
                    QuoteCase{"''", "''''"},
                    // PowerShell ends a single-quoted string on the typographic quotes too.
                    QuoteCase{"C:\\Users\\O\u2019Neil", "C:\\Users\\O\u2019\u2019Neil"},
                    QuoteCase{"\u2018a\u201Ab\u201B", "\u2018\u2018a\u201A\u201Ab\u201B\u201B"},
                    // Other characters pass unchanged: double quotes, $, backticks, Korean,
                    // and the neighbours of the quotes in UTF-8 (U+2017, U+201C).
                    QuoteCase{"\"$env:x`\" \u2017\u201C 바탕 화면", "\"$env:x`\" \u2017\u201C 바탕 화면"}));

}  // namespace
