// The word of address changes: GLib's network monitor on Linux, the IP helper's
// notifications on Windows, and the polling stand-in where the system gives none (Wine).
// Without a source a moved PC is noticed only at the next start; one that is slow to
// drop would hold up quitting.
#include <gtest/gtest.h>

#include <chrono>

#include "environment/address_changes.h"

using namespace std::chrono_literals;

TEST(AddressChanges, ASourceIsAlwaysHadAndDroppedWithoutWaitingForItsNextLook) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<AddressChangeSource>()> make;
    };
    const Case cases[] = {
        {"the system's", [] { return watch_address_changes([] {}); }},
        {"polling", [] { return poll_address_changes([] {}, std::chrono::hours(1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = c.make();
        ASSERT_TRUE(source);
        const auto began = std::chrono::steady_clock::now();
        source.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
    }
}
