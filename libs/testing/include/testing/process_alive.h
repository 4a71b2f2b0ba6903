#pragma once
// Moved to processes.h and eventually.h; this header goes once no test includes it.

#include <chrono>

#include "testing/eventually.h"
#include "testing/processes.h"

namespace testing_support {

inline bool process_ends_within(long pid, std::chrono::milliseconds limit) {
    return eventually([&] { return !process_alive(pid); }, limit, "the process ends");
}

}  // namespace testing_support
