// The browser starts clean: signals this program ignores or blocks for itself are not
// the browser's, and of its descriptors it gets its pipe only.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "browser_process.h"
#include "profile_folder.h"
#include "testing/pipe_signal_posix.h"
#include "testing/time_scale.h"

using namespace browser::detail;
using namespace std::chrono_literals;

TEST(LaunchPosix, BrowserHasSigpipeAtItsDefault) {
    ProfileFolder scratch;
    const auto seen = scratch.path() / "status";
    {
        testing_support::PipeSignalIgnoredAndBlocked as_the_program_holds_it;
        SpawnedBrowser spawned = spawn_browser("/bin/sh", {"-c", "cat /proc/self/status > '" + seen.string() + "'"},
                                               scratch.path());
        EXPECT_TRUE(spawned.process->wait_for_exit(testing_support::scaled(20s)));
    }
    std::ifstream in(seen);
    std::stringstream status;
    status << in.rdbuf();
    EXPECT_TRUE(testing_support::pipe_signal_at_default(status.str())) << status.str();
}

// A descriptor that some library of the program left open across exec (a listening
// socket, a file) stays out of the browser, which may outlive the program.
TEST(LaunchPosix, BrowserGetsItsPipeAndNoOtherDescriptorOfTheProgram) {
    ProfileFolder scratch;
    const auto seen = scratch.path() / "descriptors";
    const auto held_file = scratch.path() / "held-open";
    std::ofstream(held_file) << "x";
    // Moved above the descriptors the child's pipe takes, where a program's own lie.
    auto high = [](int fd) {
        const int moved = ::fcntl(fd, F_DUPFD, 20);
        ::close(fd);
        return moved;
    };
    const int file = high(::open(held_file.c_str(), O_RDONLY));
    const int listening = high(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(listening, 1));
    struct stat socket_status {};
    ASSERT_EQ(0, ::fstat(listening, &socket_status));
    {
        SpawnedBrowser spawned = spawn_browser(
            "/bin/sh", {"-c", "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > '" + seen.string() + "'"},
            scratch.path());
        EXPECT_TRUE(spawned.process->wait_for_exit(testing_support::scaled(20s)));
    }
    ::close(listening);
    ::close(file);
    std::ifstream in(seen);
    std::stringstream listed;
    listed << in.rdbuf();
    EXPECT_NE(std::string::npos, listed.str().find("pipe:")) << listed.str();
    EXPECT_EQ(std::string::npos, listed.str().find("socket:[" + std::to_string(socket_status.st_ino) + "]"))
        << listed.str();
    EXPECT_EQ(std::string::npos, listed.str().find(held_file.string())) << listed.str();
}
