#pragma once
// A test that cannot run without a tool ends with MISSING_TOOL(why). Under scripts/test,
// whose bootstrap installs every tool the suite uses (TAVRO_TEST_TOOLS_REQUIRED=1), that
// is a failure, so a capability lost from the machine cannot hide as a skip; in a
// developer's plain ctest it is a skip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace testing_support {

inline bool tools_required() {
    const char* value = std::getenv("TAVRO_TEST_TOOLS_REQUIRED");
    return value && *value && std::string_view(value) != "0";
}

}  // namespace testing_support

#define MISSING_TOOL(why)                                                              \
    do {                                                                               \
        if (::testing_support::tools_required()) {                                     \
            FAIL() << (why) << " (TAVRO_TEST_TOOLS_REQUIRED: the tool must be here)"; \
        } else {                                                                       \
            GTEST_SKIP() << (why);                                                     \
        }                                                                              \
    } while (false)
