// One failure fills one line of the log box: its sentence whole, its detail cut.
#include <gtest/gtest.h>

#include "window/log_box_line.h"

namespace {

TEST(LogBoxLine, TheSentenceStaysWholeAndTheDetailOrAnyHugeTextIsCut) {
    const std::string sentence = "오류: 복합기(10.0.0.5)에 연결할 수 없습니다. 복합기의 전원을 확인하세요.";
    const std::string long_detail = "net::ERR_CONNECTION_REFUSED at http://10.0.0.5/web/guest/ko/websys/webArch/"
                                    "mainFrame.cgi (after 3 tries (each 10 s)) then https://10.0.0.5/ refused";
    struct Case {
        const char* what;
        std::string line;
        std::string shown;
    };
    const Case cases[] = {
        {"a short line as it is", sentence + " (net::ERR_FAILED)", sentence + " (net::ERR_FAILED)"},
        {"a long detail cut to 80 characters", sentence + " (" + long_detail + ")",
         sentence + " (" + long_detail.substr(0, 80) + "…)"},
        {"line breaks in the detail become blanks", sentence + " (first\r\nsecond\nthird)",
         sentence + " (first second third)"},
        {"line breaks of the sentence stay", "세 줄의\n메시지\n입니다", "세 줄의\n메시지\n입니다"},
        {"a megabyte without a detail cut to 600 characters", "주소록 선택: " + std::string(1 << 20, 'x'),
         "주소록 선택: " + std::string(600 - 8, 'x') + "…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shown, log_box_line(c.line));
    }
}

}  // namespace
