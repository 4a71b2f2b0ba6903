// What the user reads when the browser cannot be had: a company policy that forbids
// driving Edge, and a browser that ends before it answers; in the window and tavroctl.
#include <gtest/gtest.h>

#include "automation/failure_classification.h"

namespace {

struct LaunchFailureCase {
    const char* name;
    std::exception_ptr failure;
    Frontend frontend;
    std::string expected;  // the whole sentence before the detail
};

void PrintTo(const LaunchFailureCase& c, std::ostream* out) { *out << c.name; }

class LaunchFailure : public testing::TestWithParam<LaunchFailureCase> {};

TEST_P(LaunchFailure, IsToldAsWhatHappenedWithTheDetailAfter) {
    const auto& c = GetParam();
    VisitSteps steps;
    steps.begin("브라우저 시작");
    RunValues values;
    values.url = "http://10.0.0.5/";

    const std::string text = visit_failure_text(classify_failure(c.failure, steps, nullptr, values), c.frontend);

    EXPECT_EQ(text.substr(0, c.expected.size()), c.expected) << text;
    EXPECT_NE(text.find(" (launch "), std::string::npos) << "the technical text follows: " << text;
}

const std::string POLICY_SENTENCE =
    "회사 정책(RemoteDebuggingAllowed)이 Tavro가 Edge를 원격으로 조작하지 못하게 막고 있어 Edge를 시작하지 "
    "않았습니다. 이 PC의 관리자에게 Tavro가 쓸 수 있도록 이 정책을 허용해 달라고 요청하세요.";
const std::string ENDED_SENTENCE =
    "브라우저가 Tavro에 응답하기 전에 끝났습니다 (exited with status 3). 창을 닫은 것이 아니라 브라우저가 스스로 "
    "끝난 것입니다. 다시 시도하고, 같은 오류가 나면 지원 담당자에게 문의하세요.";

std::exception_ptr forbidden(const std::string& policy) {
    return std::make_exception_ptr(
        browser::BrowserForbiddenByPolicy("launch C:\\Edge\\msedge.exe refused: a company policy forbids it", policy));
}

std::exception_ptr ended() {
    return std::make_exception_ptr(browser::BrowserEnded(
        "launch C:\\Edge\\msedge.exe failed: the browser ended before it answered (exited with status 3)",
        "exited with status 3"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LaunchFailure,
    testing::Values(
        LaunchFailureCase{"PolicyInTheWindow", forbidden("RemoteDebuggingAllowed"), Frontend::window, POLICY_SENTENCE},
        LaunchFailureCase{"PolicyInTavroctl", forbidden("RemoteDebuggingAllowed"), Frontend::command_line,
                          POLICY_SENTENCE},
        LaunchFailureCase{"OtherPolicy", forbidden("DeveloperToolsAvailability"), Frontend::window,
                          "회사 정책(DeveloperToolsAvailability)이 Tavro가 Edge를"},
        LaunchFailureCase{"EndedInTheWindow", ended(), Frontend::window, ENDED_SENTENCE},
        LaunchFailureCase{"EndedInTavroctl", ended(), Frontend::command_line, ENDED_SENTENCE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
