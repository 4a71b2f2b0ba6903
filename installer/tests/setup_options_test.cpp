#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup_options.h"

namespace {

// Each case: the switches, and what they ask for; an empty usage error means none.
struct OptionsCase {
    std::vector<std::string> arguments;
    bool silent;
    std::string log_file;
    std::string usage_error;
};

class SetupSwitches : public testing::TestWithParam<OptionsCase> {};

TEST_P(SetupSwitches, AreReadWholeAndAnythingElseIsAUsageError) {
    const auto& expected = GetParam();
    const auto options = setup::parse_setup_options(expected.arguments);
    EXPECT_EQ(expected.silent, options.silent);
    EXPECT_EQ(expected.log_file, options.log_file ? options.log_file->string() : "");
    EXPECT_EQ(expected.usage_error, options.usage_error.value_or(""));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupSwitches,
    testing::Values(
        OptionsCase{{}, false, "", ""},
        OptionsCase{{"/S"}, true, "", ""},
        OptionsCase{{"/s", "/log=C:\\logs\\tavro setup.log"}, true, "C:\\logs\\tavro setup.log", ""},
        OptionsCase{{"/LOG=install.log"}, false, "install.log", ""},
        // Near misses are not taken for /S: a deployment must not run otherwise than asked.
        OptionsCase{{"/SILENT"}, false, "", "알 수 없는 옵션입니다: /SILENT"},
        OptionsCase{{"-S"}, false, "", "알 수 없는 옵션입니다: -S"},
        OptionsCase{{"/S", "/LOG="}, true, "", "/LOG= 뒤에 기록 파일의 경로가 없습니다."},
        // The first fault is the one told; /S and /LOG= still count, so it goes to the log.
        OptionsCase{{"/Q", "/S", "/X", "/LOG=a.log"}, true, "a.log", "알 수 없는 옵션입니다: /Q"}));

}  // namespace
