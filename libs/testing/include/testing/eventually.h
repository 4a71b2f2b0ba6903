#pragma once
// The one way a test case waits for a state: it asks again until the answer is yes or
// the limit (scaled by TAVRO_TEST_TIME_SCALE) has passed.
//
//     ASSERT_TRUE(eventually([&] { return fs::exists(file); }, 5s, "the upload arrives"));
//
// A condition that has to drive something to move on (a GUI main loop, say) does that
// itself before it answers.

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

#include "testing/poll_until.h"

namespace testing_support {

template <class Condition>
::testing::AssertionResult eventually(Condition condition, std::chrono::milliseconds limit, std::string_view what,
                                      std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
    if (poll_until(condition, limit, pause)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << scaled(limit).count() << " ms in vain for: " << what;
}

}  // namespace testing_support
