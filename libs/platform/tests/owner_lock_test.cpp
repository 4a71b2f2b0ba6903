#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/owner_lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OwnerLockTest : public ::testing::Test {
protected:

    // Whether a cleaner removes it now.
    bool cleaner_removes(const fs::path& file) {
        bool ran = false;
        bool removed = platform::remove_if_abandoned(file, [&] {
            ran = true;
            fs::remove(file);
        });
        EXPECT_EQ(removed, ran);
        return removed && !fs::exists(file);
    }

    testing_support::TemporaryFolder temporary{"tavro-owner-lock"};
    const fs::path& folder = temporary.path();
};

TEST_F(OwnerLockTest, ALivingOwnersFileIsLeftAloneUntilItLetsGo) {
    auto file = folder / platform::utf8_to_path("표시");
    auto lock = platform::OwnerLock::create(file);
    ASSERT_TRUE(lock);
    EXPECT_FALSE(platform::OwnerLock::create(file)) << "a name is taken once";
    EXPECT_FALSE(cleaner_removes(file));
    EXPECT_TRUE(fs::exists(file));
    lock->release();
    EXPECT_TRUE(fs::exists(file)) << "letting go keeps the file";
    EXPECT_TRUE(cleaner_removes(file));
}

// The system lets go for an owner that ended without doing so.
TEST_F(OwnerLockTest, WhatAnEndedOwnerLeftIsAbandoned) {
    auto left = folder / "left";
    auto r = platform::run_process(TEST_CHILD_PATH, {"own", platform::path_to_utf8(left)},
                                   {testing_support::scaled(20s), false, {}});
    ASSERT_EQ(0, r.exit_code) << r.failure;
    EXPECT_TRUE(cleaner_removes(left));
}

#ifndef _WIN32
// A program started by a plain fork and exec (as a browser's helpers are) keeps every
// descriptor not marked close-on-exec: the lock must not live on in it.
TEST_F(OwnerLockTest, AChildStartedWhileTheLockIsHeldDoesNotKeepIt) {
    auto ours = folder / "ours";
    auto lock = platform::OwnerLock::create(ours);
    ASSERT_TRUE(lock);
    int exec_seen[2];
    ASSERT_EQ(0, ::pipe2(exec_seen, O_CLOEXEC));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(TEST_CHILD_PATH, TEST_CHILD_PATH, "sleep", "5000", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The pipe's end closes at the exec; until then the child still holds the lock.
    ::close(exec_seen[1]);
    char ignored;
    while (::read(exec_seen[0], &ignored, 1) > 0) {
    }
    ::close(exec_seen[0]);
    lock->release();
    EXPECT_TRUE(cleaner_removes(ours)) << "the child holds the lock it inherited";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}
#endif

TEST_F(OwnerLockTest, AHeldFileIsWrittenAndRenamedOverItsTargetStillHeld) {
    auto target = folder / "target";
    std::ofstream(target) << "old";
    auto lock = platform::OwnerLock::create(folder / "new");
    ASSERT_TRUE(lock);
    lock->write("new content");
    lock->flush_to_disk();
    lock->rename_to(target);
    EXPECT_EQ(target, lock->path());
    EXPECT_FALSE(fs::exists(folder / "new"));
    EXPECT_FALSE(cleaner_removes(target)) << "held after the rename";
    lock->release();
    std::ifstream in(target, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ("new content", content.str());
}

TEST_F(OwnerLockTest, ACleanerLeavesWhatIsNoPlainFileAlone) {
    fs::create_directories(folder / "folder");
    for (const char* name : {"missing", "folder"}) EXPECT_FALSE(cleaner_removes(folder / name)) << name;
    EXPECT_TRUE(fs::exists(folder / "folder"));
}

}  // namespace
