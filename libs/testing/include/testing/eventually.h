#pragma once
// The one way a test waits for a state: it asks again until the answer is yes or the
// limit (scaled by TAVRO_TEST_TIME_SCALE) has passed.
//
//     ASSERT_TRUE(eventually([&] { return fs::exists(file); }, 5s, "the upload arrives"));
//
// A condition that has to drive something to move on (a GUI main loop, say) does that
// itself before it answers.

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>
#include <thread>

#include "testing/time_scale.h"

namespace testing_support {

template <class Condition>
::testing::AssertionResult eventually(Condition condition, std::chrono::milliseconds limit, std::string_view what,
                                      std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
    const auto scaled_limit = scaled(limit);
    const auto deadline = std::chrono::steady_clock::now() + scaled_limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return ::testing::AssertionFailure() << "waited " << scaled_limit.count() << " ms in vain for: " << what;
        std::this_thread::sleep_for(pause);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace testing_support
