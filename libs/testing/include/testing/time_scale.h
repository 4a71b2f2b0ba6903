#pragma once
// Every time limit of a test goes through scaled(): TAVRO_TEST_TIME_SCALE (a positive
// number, default 1) multiplies it, so a slow or loaded machine raises one variable
// instead of single limits. A limit is how long a test waits for what must come; it is
// never how long something may take at most to be correct.

#include <chrono>

namespace testing_support {

// The value of TAVRO_TEST_TIME_SCALE; throws std::invalid_argument when it is set to
// anything but a positive number, so a mistyped value is not taken for 1.
double time_scale();

std::chrono::milliseconds scaled(std::chrono::milliseconds limit);

}  // namespace testing_support
