// Clients that try to wear the server down, against a server in a child process of its
// own: there it can run short of descriptors, or be killed by a signal, without taking
// the test with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ftp/server.h"
#include "ftp_test_client.h"
#include "testing/time_scale.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp_test::Client;
using testing_support::scaled;

const ftp::Rights RECEIVING = ftp::Right::CHANGE_DIRECTORY | ftp::Right::LIST | ftp::Right::STORE;

// A server on 127.0.0.1 in a forked child, ended by its pid.
class ServerProcess {
public:
    // open_files: the child's descriptor limit (0: unchanged).
    ServerProcess(const fs::path& home, ftp::Options options, rlim_t open_files = 0) {
        int ports[2];
        if (::pipe(ports) != 0) throw std::runtime_error("pipe for the server's port");
        child = ::fork();
        if (child < 0) throw std::runtime_error("fork of the server");
        if (child == 0) {
            ::close(ports[0]);
            serve_in_child(home, std::move(options), open_files, ports[1]);
        }
        ::close(ports[1]);
        std::uint16_t port = 0;
        if (::read(ports[0], &port, sizeof port) != sizeof port) port = 0;
        ::close(ports[0]);
        bound = port;
    }
    ~ServerProcess() {
        if (child <= 0) return;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    std::uint16_t port() const { return bound; }
    pid_t pid() const { return child; }
    // Whether the child still runs (it is reaped when it has ended).
    bool alive() {
        if (child <= 0) return false;
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == 0) return true;
        ended_by = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        child = -1;
        return false;
    }
    int signal_that_ended_it() const { return ended_by; }

private:
    [[noreturn]] static void serve_in_child(const fs::path& home, ftp::Options options, rlim_t open_files,
                                            int report) {
        try {
            if (open_files != 0) {
                rlimit limit{open_files, open_files};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            auto users = std::make_shared<ftp::UserTable>();
            users->add_anonymous(home, RECEIVING);
            ftp::Server server("127.0.0.1", 0, std::make_shared<ftp::ControlHandler>(users, options));
            std::uint16_t port = server.port();
            if (::write(report, &port, sizeof port) != sizeof port) ::_exit(3);
            ::close(report);
            server.serve(100ms);
        } catch (...) {
        }
        ::_exit(2);
    }

    pid_t child = -1;
    std::uint16_t bound = 0;
    int ended_by = 0;
};

// Sends a reset instead of a clean close.
void reset(asio::ip::tcp::socket& socket) {
    std::error_code ignored;
    socket.set_option(asio::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
}

class HostileClients : public ::testing::Test {
protected:
    ftp_test::TempFolder temp;
    fs::path home = temp.path();
};

TEST_F(HostileClients, PassiveStorAndResetLoopLeavesNoListenerBehind) {
    // 64 descriptors: without a bound on the data listeners, the loop below uses them up.
    ServerProcess server(home, {}, 64);
    ASSERT_NE(0, server.port());
    for (int round = 0; round < 150; ++round) {
        try {
            Client client(server.port(), "127.0.0.1", 2s);
            client.login();
            if (client.command("PASV").code != 227) continue;
            client.command("STOR flood.pdf");
            // The control connection goes; the session and its listener must go with it.
            asio::ip::tcp::socket& control = client.control_socket();
            reset(control);
        } catch (const std::exception&) {
            // A server out of descriptors answers late or not at all; the honest client says it.
        }
    }
    // Served at all: a server that kept the listeners would answer nothing now.
    Client honest(server.port(), "127.0.0.1", scaled(20s));
    honest.login();
    EXPECT_EQ(226, honest.upload("STOR honest.pdf", "%PDF-1.4 whole").code);
    EXPECT_TRUE(server.alive());
}

TEST_F(HostileClients, FifoIsRefusedAndOthersAreServedMeanwhile) {
    ASSERT_EQ(0, ::mkfifo((home / "scan.pdf").c_str(), 0644));
    ServerProcess server(home, {});
    Client planter(server.port(), "127.0.0.1", scaled(20s));
    planter.login();
    auto data = planter.open_passive();
    EXPECT_EQ(553, planter.command("STOR scan.pdf").code);
    std::error_code ignored;
    asio::write(data, asio::buffer(std::string("into the pipe")), ignored);
    data.close();
    Client honest(server.port(), "127.0.0.1", scaled(20s));
    honest.login();
    EXPECT_EQ(226, honest.upload("STOR honest.pdf", "%PDF-1.4 whole").code);
    EXPECT_TRUE(server.alive());
}

// The resident memory of a process, in bytes.
std::size_t resident_bytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

TEST_F(HostileClients, FloodThatNeverReadsKeepsMemoryFlatAndEndsAtTheLoginLimit) {
    ftp::Options options;
    options.login_timeout = 1s;
    ServerProcess server(home, options);
    ASSERT_NE(0, server.port());
    const std::size_t before = resident_bytes(server.pid());
    constexpr std::size_t ALLOWED_GROWTH = 48 * 1024 * 1024;

    asio::io_context io;
    asio::ip::tcp::socket flood(io);
    flood.open(asio::ip::tcp::v4());
    flood.set_option(asio::socket_base::receive_buffer_size(4096));
    flood.connect({asio::ip::make_address("127.0.0.1"), server.port()});
    flood.non_blocking(true);
    std::string burst;
    for (int i = 0; i < 1000; ++i) burst += "HELP\r\n";

    std::size_t largest = before;
    bool closed = false;
    int served = 0;
    const auto started = std::chrono::steady_clock::now();
    while (!closed && std::chrono::steady_clock::now() - started < scaled(30s) && largest - before < ALLOWED_GROWTH) {
        std::error_code ec;
        flood.write_some(asio::buffer(burst), ec);
        if (ec == asio::error::would_block) std::this_thread::sleep_for(5ms);
        else if (ec) closed = true;
        largest = std::max(largest, resident_bytes(server.pid()));
        if (served == 0 && std::chrono::steady_clock::now() - started > 300ms) {
            Client other(server.port(), "127.0.0.2", scaled(20s));
            other.login();
            served = other.upload("STOR other.pdf", "%PDF-1.4 other").code;
        }
    }
    EXPECT_TRUE(closed) << "the flood was still connected after "
                        << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count()
                        << " s";
    EXPECT_LT(largest - before, ALLOWED_GROWTH) << "the server grew from " << before << " to " << largest << " bytes";
    EXPECT_EQ(226, served) << "another client is served during the flood";
    EXPECT_TRUE(server.alive());
}

TEST_F(HostileClients, DataConnectionDroppedInTheMiddleOfABigListing) {
    fs::create_directory(home / "big");
    for (int i = 0; i < 20000; ++i) {
        int fd = ::open((home / "big" / ("scan-" + std::to_string(i) + ".pdf")).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ServerProcess server(home, {});
    for (bool with_reset : {false, true}) {
        Client lister(server.port(), "127.0.0.1", scaled(20s));
        lister.login();
        auto data = lister.open_passive(4096);
        ASSERT_EQ(150, lister.command("LIST big").code);
        char some[1024];
        asio::read(data, asio::buffer(some));
        // The server's next writes meet a connection that is gone.
        if (with_reset) reset(data);
        else data.close();
        EXPECT_EQ(426, lister.read_reply().code) << (with_reset ? "reset" : "closed");
        EXPECT_EQ(200, lister.command("NOOP").code);
    }
    Client honest(server.port(), "127.0.0.1", scaled(20s));
    honest.login();
    EXPECT_EQ(226, honest.upload("STOR honest.pdf", "%PDF-1.4 whole").code);
    EXPECT_TRUE(server.alive()) << "ended by signal " << server.signal_that_ended_it();
}

}  // namespace
