// Which profiles a new browser's profile folder removes on its way: those whose owner
// has ended, never one whose owner still runs, and nothing that is no profile.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/owner_lock.h"
#include "profile_folder.h"
#include "testing/temporary_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

using browser::detail::ProfileFolder;
namespace fs = std::filesystem;

namespace {

long this_process_id() {
#ifdef _WIN32
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
}

class ProfileFolderTest : public ::testing::Test {
protected:
    void SetUp() override { temporary.make_tmpdir(); }

    // A profile as an owner that ended left it: its owner file is there, held by nobody.
    fs::path left_by_an_ended_owner(const std::string& name, const std::string& record) {
        fs::path folder = temporary / name;
        fs::create_directories(folder / "Default");
        std::ofstream(folder / "Default" / "Preferences") << "{}";
        auto owner = platform::OwnerLock::create(folder / "tavro-owner");
        EXPECT_TRUE(owner);
        owner->write(record);
        return folder;
    }

    testing_support::TemporaryFolder temporary{"tavro-profiles"};
};

TEST_F(ProfileFolderTest, ALivingOwnersProfileStaysAndAnEndedOnesGoes) {
    ProfileFolder living;
    ASSERT_TRUE(fs::exists(living.path()));
    // The id of a process that has ended is soon another's: it tells nothing about the owner.
    const fs::path ended[] = {left_by_an_ended_owner("tavro-browser-00000000000000a1", ""),
                              left_by_an_ended_owner("tavro-browser-00000000000000a2",
                                                     std::to_string(this_process_id()) + "\n")};
    const fs::path others[] = {temporary / "tavro-browser-no-owner-file", temporary / "tavro-notes"};
    for (const auto& other : others) fs::create_directories(other);

    ProfileFolder next;
    EXPECT_TRUE(fs::exists(living.path())) << "a profile in use was removed";
    for (const auto& folder : ended) EXPECT_FALSE(fs::exists(folder)) << folder;
    for (const auto& other : others) EXPECT_TRUE(fs::exists(other)) << other;

    EXPECT_TRUE(living.remove());
    EXPECT_FALSE(fs::exists(living.path()));
}

}  // namespace
