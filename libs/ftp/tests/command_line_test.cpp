#include <gtest/gtest.h>

#include "command_line.h"

namespace {

using ftp::LineError;

struct ParseCase {
    std::string raw;
    std::optional<std::pair<std::string, std::string>> expected;  // verb, argument
    LineError error = LineError::EMPTY;
    bool undecodable = false;
};

TEST(CommandLine, SplitsVerbAndArgumentAndRefusesWhatCannotBeAName) {
    const std::string cp949_scan = "\xBD\xBA\xC4\xB5.pdf";  // "스캔.pdf" in code page 949
    const ParseCase cases[] = {
        {"stor a.pdf\r\n", {{"STOR", "a.pdf"}}},
        {"STOR  two  blanks \r\n", {{"STOR", " two  blanks "}}},  // a name may hold and end in blanks
        {"NOOP\n", {{"NOOP", ""}}},
        {"STOR 스캔.pdf\r\n", {{"STOR", "스캔.pdf"}}},
        {"STOR " + cp949_scan + "\r\n", {{"STOR", "스캔.pdf"}}},
        {"\xFF\xF4\xFF\xF2" "ABOR\r\n", {{"ABOR", ""}}},  // Telnet IP and Synch before ABOR
        {"\r\n", std::nullopt, LineError::EMPTY},
        {"   \r\n", std::nullopt, LineError::EMPTY},
        {"ST\x01R x\r\n", std::nullopt, LineError::BAD_VERB},
        {"TOOLONGVERB x\r\n", std::nullopt, LineError::BAD_VERB},
        {std::string("STOR a\0b\r\n", 10), std::nullopt, LineError::BAD_ARGUMENT},
        {"STOR a\rb\r\n", std::nullopt, LineError::BAD_ARGUMENT},
        // Neither UTF-8 nor CP949: kept whole, to be refused and shown as it came.
        {"STOR \xB0\x20\xB0\r\n", {{"STOR", "\xB0\x20\xB0"}}, {}, true},
        {"STOR \xFF\xFE.pdf\r\n", {{"STOR", "\xFF\xFE.pdf"}}, {}, true},  // no Telnet command after the verb
        {"STOR a\xFF\xFF.pdf\r\n", {{"STOR", "a\xFF.pdf"}}, {}, true},
    };
    for (const auto& c : cases) {
        LineError why{};
        auto parsed = ftp::parse_command_line(c.raw, &why);
        if (c.expected) {
            ASSERT_TRUE(parsed) << c.raw;
            EXPECT_EQ(c.expected->first, parsed->verb) << c.raw;
            EXPECT_EQ(c.expected->second, parsed->argument) << c.raw;
            EXPECT_EQ(c.undecodable, parsed->undecodable) << c.raw;
        } else {
            EXPECT_FALSE(parsed) << c.raw;
            EXPECT_EQ(c.error, why) << c.raw;
        }
    }
}

}  // namespace
