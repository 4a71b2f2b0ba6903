// Devices of one list visited at the same time may each meet a certificate for the first
// time: every one of them is remembered.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "environment/remembered_certificates.h"
#include "testing/temporary_folder.h"

namespace {

TEST(RememberedCertificates, HostsRememberedFromSeveralThreadsAtOnceAreAllKept) {
    testing_support::TemporaryFolder temporary{"tavro-certificates"};
    const auto file = temporary / "tavro_certificates.json";
    constexpr int THREADS = 8, HOSTS_EACH = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int h = 0; h < HOSTS_EACH; ++h)
                remember_certificate(file, "10.0." + std::to_string(t) + "." + std::to_string(h),
                                     {"AB:" + std::to_string(t * HOSTS_EACH + h), "key"});
        });
    for (auto& thread : threads) thread.join();

    for (int t = 0; t < THREADS; ++t)
        for (int h = 0; h < HOSTS_EACH; ++h) {
            const auto found = remembered_certificate(file, "10.0." + std::to_string(t) + "." + std::to_string(h));
            ASSERT_TRUE(found) << "10.0." << t << "." << h << " was lost";
            EXPECT_EQ("AB:" + std::to_string(t * HOSTS_EACH + h), found->sha256_fingerprint);
        }
}

}  // namespace
