// The handle owner closes what it holds exactly once, wherever it was moved to.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/unique_fd_posix.h"

namespace {

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(UniqueHandle, ClosesOnceWhereverItWasMovedAndNeverWhatItGaveUp) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    {
        platform::UniqueFd first(fds[0]);
        platform::UniqueFd second(std::move(first));
        EXPECT_FALSE(first);
        platform::UniqueFd third;
        third = std::move(second);
        EXPECT_TRUE(is_open(fds[0]));
        EXPECT_EQ(fds[0], third.get());
    }
    EXPECT_FALSE(is_open(fds[0])) << "closed when its last owner went";

    const int given_up = platform::UniqueFd(fds[1]).release();
    EXPECT_TRUE(is_open(given_up)) << "release hands the descriptor over unclosed";
    platform::UniqueFd owner(given_up);
    owner.reset();
    EXPECT_FALSE(is_open(given_up));
    owner.reset();  // holding nothing, a reset closes nothing
}

}  // namespace
