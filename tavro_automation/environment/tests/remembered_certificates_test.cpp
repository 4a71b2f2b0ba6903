// The remembered device certificates: one per host, the others kept when one is
// remembered anew; a file that is not of this form remembers nothing and is replaced.
#include <gtest/gtest.h>

#include <fstream>

#include "environment/remembered_certificates.h"
#include "testing/temporary_folder.h"

namespace {

TEST(RememberedCertificates, OnePerHostTheOthersKeptAndAnUnreadableFileStartsAfresh) {
    const testing_support::TemporaryFolder temporary("remembered-certificates");
    const auto file = temporary / "Tavro" / "tavro_certificates.json";
    EXPECT_FALSE(remembered_certificate(file, "10.0.0.5"));

    remember_certificate(file, "10.0.0.5", {"AA:01", "key-a"});
    remember_certificate(file, "10.0.0.6", {"BB:02", "key-b"});
    remember_certificate(file, "10.0.0.5", {"CC:03", "key-c"});

    const auto first = remembered_certificate(file, "10.0.0.5");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sha256_fingerprint, "CC:03");
    EXPECT_EQ(first->spki_sha256, "key-c");
    ASSERT_TRUE(remembered_certificate(file, "10.0.0.6"));
    EXPECT_EQ(remembered_certificate(file, "10.0.0.6")->sha256_fingerprint, "BB:02");
    EXPECT_FALSE(remembered_certificate(file, "10.0.0.7"));

    for (const char* unreadable : {"not json", "[1, 2]", "{\"hosts\": {\"10.0.0.5\": {\"sha256\": 5}}}"}) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << unreadable;
        EXPECT_FALSE(remembered_certificate(file, "10.0.0.5")) << unreadable;
    }
    remember_certificate(file, "10.0.0.8", {"DD:04", "key-d"});
    EXPECT_EQ(remembered_certificate(file, "10.0.0.8")->spki_sha256, "key-d");
}

}  // namespace
