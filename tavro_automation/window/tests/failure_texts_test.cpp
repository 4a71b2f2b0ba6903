// Every failure sentence, as the window and as tavroctl show it: each renders (a mark
// that no value fills throws), leaves no mark or empty value behind, keeps one speech
// level and names only what its own front end has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/device_certificate.h"
#include "automation/visit_failure.h"
#include "receiver/receiver_failure.h"

namespace {

struct Rendered {
    std::string what;
    Frontend frontend;
    std::string text;
};

VisitFailure filled(VisitFailureKind kind) {
    VisitFailure f;
    f.kind = kind;
    f.step = "주소록 열기";
    f.address = "10.0.0.5";
    f.other_host = "portal.example";
    f.policy = "RemoteDebuggingAllowed";
    f.exit_status = "종료 코드 3";
    f.entry_name = "스캔-홍길동";
    f.operation = "추가";
    f.device_words = "주소록이 가득 찼습니다.";
    f.listed = "두 번 있습니다";
    f.field = "entryNameIn";
    f.limit = 20;
    f.detail = "technical detail";
    return f;
}

std::vector<Rendered> every_sentence() {
    std::vector<Rendered> out;
    for (Frontend frontend : {Frontend::window, Frontend::command_line}) {
        // `other` is the last visit kind; `serving_stopped` the last receiver kind.
        for (int k = 0; k <= static_cast<int>(VisitFailureKind::other); ++k) {
            const auto kind = static_cast<VisitFailureKind>(k);
            out.push_back({"visit kind " + std::to_string(k), frontend, visit_failure_text(filled(kind), frontend)});
            if (kind == VisitFailureKind::login_refused)
                out.push_back({"login refused, settings-file login", frontend,
                               visit_failure_text(filled(kind), frontend, true)});
        }
        for (int k = 0; k <= static_cast<int>(ReceiverFailureKind::serving_stopped); ++k)
            out.push_back({"receiver kind " + std::to_string(k), frontend,
                           receiver_failure_text({static_cast<ReceiverFailureKind>(k), "2121", "/home/scan/스캔",
                                                  "technical detail", "2122"},
                                                 frontend)});
    }
    out.push_back({"certificate question", Frontend::window, certificate_question("https://10.0.0.5/web/")});
    return out;
}

TEST(FailureTexts, EverySentenceOfEveryKindRendersWholeInItsFrontEndsWords) {
    for (const auto& r : every_sentence()) {
        SCOPED_TRACE(r.what + (r.frontend == Frontend::window ? " (window)" : " (tavroctl)") + ": " + r.text);
        const std::string sentence = r.text.substr(0, r.text.rfind(" (technical detail)"));
        for (const char* left : {"{", "}", "''", "()", "\"\"", "  ", " .", " ,", "을(를)", "이(가)", "(으)로"})
            EXPECT_EQ(std::string::npos, sentence.find(left)) << "left behind: " << left;
        for (const char* level : {"십시오", "하라."}) EXPECT_EQ(std::string::npos, sentence.find(level)) << level;
        // The sentence says what to do: it ends with an advice of the one speech level.
        EXPECT_NE(std::string::npos, sentence.find("세요")) << "no advice";
        if (r.frontend == Frontend::command_line) {
            for (const char* window_only : {"찾기", "'예'", "'수정'을 누르", "직접 입력", "'추가'로"})
                EXPECT_EQ(std::string::npos, sentence.find(window_only)) << window_only;
        } else {
            for (const char* command_line_only : {"--", "TAVRO_", "tavroctl"})
                EXPECT_EQ(std::string::npos, sentence.find(command_line_only)) << command_line_only;
        }
    }
}

// Texts a user compares with the device's own screens and the README's table.
TEST(FailureTexts, SentencesTheReadersChecked) {
    const auto text = [](VisitFailureKind kind, Frontend frontend, bool from_settings = false) {
        return visit_failure_text(filled(kind), frontend, from_settings);
    };
    EXPECT_NE(std::string::npos, text(VisitFailureKind::login_refused, Frontend::window)
                                     .find("다른 관리자가 로그인해 있을 수 있습니다. '로그인 정보 직접 입력'의 ID와 "
                                           "비밀번호를 확인하거나"));
    const std::string from_settings = text(VisitFailureKind::login_refused, Frontend::window, true);
    EXPECT_NE(std::string::npos, from_settings.find("default_login_password")) << from_settings;
    EXPECT_EQ(std::string::npos, from_settings.find("직접 입력")) << from_settings;
    EXPECT_NE(std::string::npos,
              text(VisitFailureKind::page_differs, Frontend::window)
                  .find("'주소록 열기' 단계에서 필요한 버튼이나 입력란을 찾지 못했거나 제시간에 나타나지 않았습니다"));
    EXPECT_NE(std::string::npos,
              text(VisitFailureKind::entry_missing, Frontend::window).find("(새 항목은 '추가'로 만드세요)"));
    EXPECT_NE(std::string::npos,
              text(VisitFailureKind::entry_missing, Frontend::command_line).find("(새 항목은 --operation 추가로 만드세요)"));
    const std::string missing = text(VisitFailureKind::browser_missing, Frontend::window);
#ifdef _WIN32
    EXPECT_EQ(0u, missing.find("브라우저 Microsoft Edge를 찾을 수 없습니다. Microsoft Edge를 설치한 뒤")) << missing;
#else
    EXPECT_EQ(0u, missing.find("브라우저 Chromium을 찾을 수 없습니다. Chromium을 설치한 뒤")) << missing;
#endif
    const std::string other = receiver_failure_text({ReceiverFailureKind::other, "", "", "x"}, Frontend::window);
    EXPECT_EQ(std::string::npos, other.find("FTP 서버")) << "follows \"FTP 서버 시작 실패: \": " << other;
}

}  // namespace
