#pragma once
// The one polling loop of the tests: asks again until the answer is yes or the limit
// (scaled by TAVRO_TEST_TIME_SCALE) has passed; false when it has. Test cases use
// eventually() (eventually.h), which says what was waited for; this is for test
// programs without GoogleTest (stand-ins, helpers).

#include <chrono>
#include <thread>

#include "testing/time_scale.h"

namespace testing_support {

template <class Condition>
bool poll_until(Condition condition, std::chrono::milliseconds limit,
                std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + scaled(limit);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

}  // namespace testing_support
