// The device list as administrators save it: UTF-8 with or without a byte-order mark or
// CP949 from Korean Excel, RFC 4180 quoting, rows that cannot be read named by their
// line and skipped, and a header that must name the columns.
#include <gtest/gtest.h>

#include "device_list.h"

namespace {

using Values = std::map<std::string, std::string>;

TEST(DeviceList, ReadsQuotedFieldsAcrossLinesInAnyColumnOrderAndNumbersRowsByTheirFirstLine) {
    const std::string file =
        "\xEF\xBB\xBF" "entry_name, url ,ftp_port\r\n"
        "\"스캔, 3층\",http://10.0.0.5,2121\r\n"
        "\r\n"
        "\"따옴표 \"\"A\"\"\",\"http://10.0.0.6\",\r\n"
        "\"두\r\n줄\",http://10.0.0.7\n"
        ",,\n"
        "마지막,http://10.0.0.8";
    const DeviceList list = read_device_list(file);
    EXPECT_TRUE(list.unreadable.empty());
    ASSERT_EQ(4u, list.rows.size());
    EXPECT_EQ(2, list.rows[0].line);
    EXPECT_EQ((Values{{"entry_name", "스캔, 3층"}, {"url", "http://10.0.0.5"}, {"ftp_port", "2121"}}),
              list.rows[0].values);
    EXPECT_EQ(4, list.rows[1].line);
    EXPECT_EQ((Values{{"entry_name", "따옴표 \"A\""}, {"url", "http://10.0.0.6"}}), list.rows[1].values)
        << "an empty cell is absent, so the option's value stands";
    EXPECT_EQ(5, list.rows[2].line);
    EXPECT_EQ("두\r\n줄", list.rows[2].value("entry_name"));
    EXPECT_EQ(8, list.rows[3].line) << "the empty row of commas is skipped, the line count goes on";
    EXPECT_EQ("마지막", list.rows[3].value("entry_name"));
}

TEST(DeviceList, TextThatIsNotUtf8IsReadAsCp949AndACellInNeitherSpoilsOnlyItsRow) {
    // "http://10.0.0.5,스캔-홍길동,관리자" in CP949, then a cell that is not CP949 either.
    const std::string file =
        "url,entry_name,login_id\r\n"
        "http://10.0.0.5,\xbd\xba\xc4\xb5\x2d\xc8\xab\xb1\xe6\xb5\xbf,\xb0\xfc\xb8\xae\xc0\xda\r\n"
        "http://10.0.0.6,\xff\xff\r\n";
    const DeviceList list = read_device_list(file);
    ASSERT_EQ(1u, list.unreadable.size());
    EXPECT_EQ(3, list.unreadable[0].line);
    ASSERT_EQ(1u, list.rows.size());
    EXPECT_EQ("스캔-홍길동", list.rows[0].value("entry_name"));
    EXPECT_EQ("관리자", list.rows[0].value("login_id"));
}

TEST(DeviceList, RowsThatCannotBeReadAreNamedByLineAndTheOthersKept) {
    const std::string file =
        "url,entry_name\n"
        "http://10.0.0.1,좋음\n"
        "http://10.0.0.2,하나,둘\n"
        ",이름만\n"
        "\"http://10.0.0.3\"x,틀림\n"
        "http://10.0.0.4,좋음2\n";
    const DeviceList list = read_device_list(file);
    ASSERT_EQ(2u, list.rows.size());
    EXPECT_EQ("좋음", list.rows[0].value("entry_name"));
    EXPECT_EQ(6, list.rows[1].line);
    std::vector<int> lines;
    for (const auto& row : list.unreadable) {
        lines.push_back(row.line);
        EXPECT_FALSE(row.why.empty());
    }
    EXPECT_EQ((std::vector<int>{3, 4, 5}), lines);
    EXPECT_NE(std::string::npos, list.unreadable[1].why.find("url")) << list.unreadable[1].why;
}

TEST(DeviceList, AHeaderThatDoesNotNameTheRequiredColumnsOrNamesUnknownOnesIsRefused) {
    struct Case {
        const char* what;
        std::string file;
        const char* named;  // a word the refusal holds
    };
    const Case cases[] = {
        {"empty file", "", "url"},
        {"only blank lines", "\r\n\r\n", "url"},
        {"no entry_name column", "url,ftp_port\nhttp://10.0.0.1,21\n", "entry_name"},
        {"a header that is a data row", "http://10.0.0.1,스캔\n", "http://10.0.0.1"},
        {"a misspelt column", "url,entry_name,ftp_prot\n", "ftp_prot"},
        {"a repeated column", "url,entry_name,url\n", "url"},
        {"a header neither UTF-8 nor CP949", "url,entry_name,\xff\xff\n", "CP949"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            read_device_list(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const DeviceListError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.named)) << e.what();
        }
    }
}

// The longest list taken: 10,000 rows, blank lines not counted.
TEST(DeviceList, TenThousandRowsAreTakenAndOneMoreRefusesTheFile) {
    std::string file = "url,entry_name\n\n";
    for (int i = 0; i < 10000; ++i) file += "http://10.0.0.1,a\n";
    EXPECT_EQ(10000u, read_device_list(file).rows.size());
    EXPECT_THROW(read_device_list(file + ",\nhttp://10.0.0.1,a\n"), DeviceListError);
}

}  // namespace
