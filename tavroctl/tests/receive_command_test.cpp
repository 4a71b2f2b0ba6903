// `tavroctl receive` as a user runs it: log lines on standard output, exit 0 after
// Ctrl+C / SIGTERM, exit 1 with the failure line when the start fails.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <atomic>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

#include "platform/paths.h"
#include "platform/process.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"
#ifndef _WIN32
#include "child_process.h"
#include "ftp_test_client.h"
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ReceiveCommand : public ::testing::Test {
protected:
    testing_support::TemporaryFolder temporary{"tavroctl-receive"};
    const fs::path& temp = temporary.path();
};

TEST_F(ReceiveCommand, FailedStartPrintsItsLineAndExitsOne) {
    platform::ProcessOptions options;
    options.time_limit = testing_support::scaled(20s);
    const std::vector<std::string> cases[] = {
        {"receive", "--port", "abc", "--folder", platform::path_to_utf8(temp / "in")},
        {"receive", "--port", "70000", "--folder", platform::path_to_utf8(temp / "in")},
        {"receive", "--port", "0", "--listen", "999.1.1.1", "--folder",
         platform::path_to_utf8(temp / "in")},
    };
    for (const auto& args : cases) {
        auto result = platform::run_process(TAVROCTL_PATH, args, options);
        ASSERT_TRUE(result.started) << result.failure;
        EXPECT_EQ(1, result.exit_code) << args[2];
        EXPECT_EQ(0u, result.output.rfind("FTP 서버 시작 실패: ", 0)) << result.output;
    }
}

// The port taken by another program: the text names it and the option to choose another.
TEST_F(ReceiveCommand, PortTakenByAnotherProgramIsNamedWithTheOptionToChangeIt) {
    asio::io_context io;
    asio::ip::tcp::acceptor held(io, {asio::ip::make_address("127.0.0.1"), 0}, /*reuse_addr=*/false);
    const std::string port = std::to_string(held.local_endpoint().port());
    platform::ProcessOptions options;
    options.time_limit = testing_support::scaled(20s);

    auto result = platform::run_process(
        TAVROCTL_PATH, {"receive", "--port", port, "--listen", "127.0.0.1", "--folder", platform::path_to_utf8(temp / "in")},
        options);

    EXPECT_EQ(1, result.exit_code) << result.output;
    EXPECT_EQ(0u, result.output.rfind("FTP 서버 시작 실패: ", 0)) << result.output;
    for (const std::string& part : {"다른 프로그램이 포트 " + port + "번을 쓰고 있어", std::string("--port 옵션에 다른 포트")})
        EXPECT_NE(std::string::npos, result.output.find(part)) << result.output;
}

#ifndef _WIN32
// The console's Ctrl+C cannot be sent to a program under Wine; signals are Linux's.
// --port 0 lets the system pick the port, which the start line names. The signal comes
// once the receiver has said it runs.
TEST_F(ReceiveCommand, RunsUntilInterruptedAndExitsZero) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        fs::path folder = temp / ("in-" + std::to_string(signal));
        ChildProcess tavroctl(
            {TAVROCTL_PATH, "receive", "--port", "0", "--listen", "127.0.0.1", "--folder", folder.string()});
        std::smatch started;
        const std::string start_line = tavroctl.read_line(testing_support::scaled(20s));
        ASSERT_TRUE(std::regex_match(start_line, started, std::regex("FTP 서버 시작: 127\\.0\\.0\\.1:([0-9]+)")))
            << start_line;
        EXPECT_GT(std::stoi(started[1]), 0);
        EXPECT_EQ("수신 폴더: " + folder.string(), tavroctl.read_line(testing_support::scaled(20s)));
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(0, tavroctl.end(signal));
        EXPECT_THROW(tavroctl.read_line(testing_support::scaled(20s)), std::runtime_error) << "nothing is printed after the two lines";
    }
}

// Ten uploads from four addresses hold every slot and keep moving data, so none gives way
// for an unknown newcomer; a printer named with --device (by address or by host name)
// still gets its greeting at once, in the slot of an unknown peer's session.
TEST_F(ReceiveCommand, KnownDevicesGetASlotWhileTenUnknownUploadsHoldEveryOne) {
    ChildProcess tavroctl({TAVROCTL_PATH, "receive", "--port", "0", "--listen", "127.0.0.1", "--folder",
                           (temp / "in").string(), "--device", "127.0.0.9", "--device", "localhost"});
    std::smatch started;
    const std::string start_line = tavroctl.read_line(testing_support::scaled(20s));
    ASSERT_TRUE(std::regex_match(start_line, started, std::regex("FTP 서버 시작: 127\\.0\\.0\\.1:([0-9]+)")))
        << start_line;
    const auto port = static_cast<std::uint16_t>(std::stoi(started[1]));

    struct Upload {
        std::unique_ptr<ftp_test::Client> client;
        asio::ip::tcp::socket data;
    };
    std::vector<Upload> uploads;
    for (int i = 0; i < 10; ++i) {
        auto client = std::make_unique<ftp_test::Client>(port, "127.0.0." + std::to_string(2 + i / 3));
        client->login();
        auto data = client->open_passive();
        ASSERT_EQ(150, client->command("STOR upload" + std::to_string(i) + ".pdf").code);
        uploads.push_back({std::move(client), std::move(data)});
    }
    // About 80 KiB/s each: far above every limit a slow transfer is judged by.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const std::string chunk(8192, 'x');
        while (!stop) {
            for (auto& upload : uploads) {
                std::error_code gone;  // an upload closed for a printer
                asio::write(upload.data, asio::buffer(chunk), gone);
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    struct StopWriter {
        std::atomic<bool>& stop;
        std::thread& writer;
        ~StopWriter() {
            stop = true;
            writer.join();
        }
    } stop_writer{stop, writer};

    asio::io_context io;
    auto connect_from = [&](const std::string& address) {
        auto socket = std::make_unique<asio::ip::tcp::socket>(io);
        socket->open(asio::ip::tcp::v4());
        socket->bind({asio::ip::make_address(address), 0});
        socket->connect({asio::ip::make_address("127.0.0.1"), port});
        return socket;
    };
    auto greeted_within = [&](asio::ip::tcp::socket& socket, std::chrono::milliseconds limit) {
        socket.non_blocking(true);
        const auto deadline = std::chrono::steady_clock::now() + testing_support::scaled(limit);
        std::string got;
        while (std::chrono::steady_clock::now() < deadline && got.find("\r\n") == std::string::npos) {
            char bytes[256];
            std::error_code ec;
            std::size_t n = socket.read_some(asio::buffer(bytes), ec);
            if (ec && ec != asio::error::would_block) break;
            got.append(bytes, n);
            std::this_thread::sleep_for(20ms);
        }
        return got.rfind("220", 0) == 0;
    };
    auto unknown = connect_from("127.0.0.10");  // came first, and waits for room
    auto by_address = connect_from("127.0.0.9");
    auto by_name = connect_from("127.0.0.1");  // localhost
    EXPECT_TRUE(greeted_within(*by_address, 10s)) << "the device named by its address";
    EXPECT_TRUE(greeted_within(*by_name, 10s)) << "the device named by its host name";
    EXPECT_FALSE(greeted_within(*unknown, 1s)) << "an unknown newcomer while every upload moves";
    EXPECT_EQ(0, tavroctl.end(SIGTERM));
}
#endif

}  // namespace
