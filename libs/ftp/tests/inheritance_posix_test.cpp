// No socket of the server is left open in a child process: every one is close-on-exec.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <fstream>

#include "server_fixture.h"
#include "testing/eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp::Right;
using ftp_test::Client;
using testing_support::eventually;

// Sockets of this process that an exec would hand on. Read from /proc, not asked of the
// descriptors, which the serving thread may close meanwhile.
int inheritable_sockets() {
    int found = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (!fs::read_symlink(entry.path(), ec).string().starts_with("socket:")) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string line;
        while (std::getline(info, line)) {
            // "flags:\t02000002": octal, O_CLOEXEC is 02000000.
            if (line.starts_with("flags:") && !(std::stoul(line.substr(6), nullptr, 8) & O_CLOEXEC)) ++found;
        }
    }
    return found;
}

// The test's own sockets are not the subject.
void keep_from_children(int fd) { ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC); }

class Inheritance : public ftp_test::ServerFixture {};

TEST_F(Inheritance, ListenerControlPassiveAndActiveDataSocketsAreCloseOnExec) {
    start(Right::CHANGE_DIRECTORY | Right::LIST | Right::STORE);
    Client client(port());
    keep_from_children(client.control_socket().native_handle());
    client.login();

    // Passive: the listener the client asked for, then the data connection it made.
    ASSERT_EQ(227, client.command("PASV").code);
    EXPECT_EQ(0, inheritable_sockets()) << "the listener and the control connection";
    auto data = client.open_passive();
    keep_from_children(data.native_handle());
    ASSERT_EQ(150, client.command("STOR passive.pdf").code);
    asio::write(data, asio::buffer("%PDF", 4));
    EXPECT_TRUE(eventually([] { return inheritable_sockets() == 0; }, 1s, "the accepted data connection"));
    data.close();
    EXPECT_EQ(226, client.read_reply().code);

    // Active: the server connects to the client.
    asio::io_context io;
    asio::ip::tcp::acceptor own(io, {asio::ip::make_address("127.0.0.1"), 0});
    keep_from_children(own.native_handle());
    const unsigned p = own.local_endpoint().port();
    ASSERT_EQ(200, client.command("PORT 127,0,0,1," + std::to_string(p / 256) + "," + std::to_string(p % 256)).code);
    ASSERT_EQ(150, client.command("STOR active.pdf").code);
    auto incoming = own.accept();
    keep_from_children(incoming.native_handle());
    EXPECT_EQ(0, inheritable_sockets()) << "the server's side of the active connection";
    incoming.close();
    EXPECT_EQ(226, client.read_reply().code);
}

}  // namespace
