// The receiver with the FTP clients a Linux desktop has: curl (passive and active),
// lftp and Python's ftplib.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>

#include "ftp_test_client.h"
#include "platform/process.h"
#include "receiver/embedded_ftp.h"
#include "testing/poll_until.h"
#include "testing/time_scale.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp_test::read_file;
using ftp_test::write_file;

// curl's --max-time, in whole seconds of this machine's scale.
std::string curl_limit() { return std::to_string(testing_support::scaled(30s).count() / 1000); }

std::string random_bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>(random());
    return bytes;
}

class RealClients : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "sub");
        ASSERT_TRUE(receiver.start_on_any_port(folder.string(), "127.0.0.1", "127.0.0.1"));
        port = receiver.port();
    }

    platform::ProcessResult run(const std::string& program, const std::vector<std::string>& args) {
        platform::ProcessOptions options;
        options.time_limit = testing_support::scaled(60s);
        auto result = platform::run_process(program, args, options);
        EXPECT_TRUE(result.started) << program << ": " << result.failure;
        EXPECT_FALSE(result.timed_out) << program;
        return result;
    }

    nlohmann::json ftplib(const std::vector<std::string>& args) {
        std::vector<std::string> all{FTPLIB_CLIENT, std::to_string(port)};
        all.insert(all.end(), args.begin(), args.end());
        auto result = run("python3", all);
        try {
            return nlohmann::json::parse(result.output);
        } catch (const std::exception&) {
            ADD_FAILURE() << "ftplib: " << result.output << result.error_output;
            return {};
        }
    }

    std::string url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(port) + path; }

    ftp_test::TempFolder temp;
    fs::path folder = temp.path() / "Scan";
    fs::path local = temp.path() / "local";
    EmbeddedReceiver receiver{[](const std::string&) {}};
    std::uint16_t port = 0;
};

TEST_F(RealClients, CurlUploadsWholeInEveryDataConnectionMode) {
    const std::pair<std::string, std::vector<std::string>> modes[] = {
        {"epsv.pdf", {}},
        {"pasv.pdf", {"--disable-epsv"}},
        {"eprt.pdf", {"--ftp-port", "127.0.0.1"}},
        {"port.pdf", {"--ftp-port", "127.0.0.1", "--disable-eprt"}},
    };
    unsigned seed = 1;
    for (const auto& [name, mode] : modes) {
        std::string content = random_bytes(5 * 1024 * 1024 + seed, seed);
        ++seed;
        write_file(local, content);
        std::vector<std::string> args{"-sS", "--max-time", curl_limit(), "-T", local.string(), url("/sub/" + name)};
        args.insert(args.begin(), mode.begin(), mode.end());
        auto result = run("curl", args);
        EXPECT_EQ(0, result.exit_code) << name << ": " << result.error_output;
        EXPECT_TRUE(read_file(folder / "sub" / name) == content) << name << " arrived changed";
    }
    auto listing = run("curl", {"-sS", "--max-time", curl_limit(), url("/sub/")});
    EXPECT_NE(std::string::npos, listing.output.find(" eprt.pdf")) << listing.output;
    // Reading back is not one of the rights.
    auto download = run("curl", {"-sS", "--max-time", curl_limit(), "-o", (temp.path() / "back").string(), url("/sub/epsv.pdf")});
    EXPECT_NE(0, download.exit_code);
}

TEST_F(RealClients, LftpStoresListsAndIsRefusedTheRest) {
    write_file(local, random_bytes(300000, 9));
    const std::string open = "set ftp:ssl-allow no; set net:max-retries 1; set net:timeout 10; open -u anonymous, -p " +
                             std::to_string(port) + " 127.0.0.1; ";
    auto put = run("lftp", {"-c", open + "cd sub && put " + local.string() + " -o 스캔_0001.pdf && cls -1"});
    EXPECT_EQ(0, put.exit_code) << put.error_output;
    EXPECT_NE(std::string::npos, put.output.find("스캔_0001.pdf")) << put.output;
    EXPECT_EQ(read_file(local), read_file(folder / "sub" / "스캔_0001.pdf"));
    for (const std::string& refused : std::vector<std::string>{"rm sub/스캔_0001.pdf", "mkdir made", "mv sub/스캔_0001.pdf x.pdf",
                                "get sub/스캔_0001.pdf -o " + (temp.path() / "back").string()}) {
        auto result = run("lftp", {"-c", open + refused});
        EXPECT_NE(0, result.exit_code) << refused;
    }
    EXPECT_EQ("sub/\nsub/스캔_0001.pdf 300000\n", ftp_test::snapshot(folder));
}

TEST_F(RealClients, FtplibBinaryAsciiAndKoreanNames) {
    std::string binary = random_bytes(2 * 1024 * 1024, 3);
    write_file(local, binary);
    EXPECT_EQ("226 Transfer complete.", ftplib({"binary", local.string(), "sub/scan.pdf"})["reply"]);
    EXPECT_TRUE(read_file(folder / "sub" / "scan.pdf") == binary);

    write_file(local, "first line\nsecond line\n\nlast\n");
    EXPECT_EQ("226 Transfer complete.", ftplib({"ascii", local.string(), "notes.txt"})["reply"]);
    // ftplib sends text as CR LF lines; they are stored as sent.
    EXPECT_EQ("first line\r\nsecond line\r\n\r\nlast\r\n", read_file(folder / "notes.txt"));

    EXPECT_EQ("226 Transfer complete.", ftplib({"cp949", "스캔 문서.pdf"})["reply"]);
    EXPECT_TRUE(fs::exists(folder / "스캔 문서.pdf"));
    auto names = ftplib({"names"});
    EXPECT_EQ(nlohmann::json::array({"notes.txt", "sub", "스캔 문서.pdf"}), names["names"]);
}

TEST_F(RealClients, FtplibKilledMidUploadLeavesItsBytesAndOthersGoOn) {
    auto sent = ftplib({"killed", "partial.pdf", "3000000"});
    EXPECT_EQ(3000000, sent["sent"]);
    std::error_code ec;
    testing_support::poll_until([&] { return fs::file_size(folder / "partial.pdf", ec) == 3000000u; }, 5s);
    EXPECT_EQ(3000000u, fs::file_size(folder / "partial.pdf", ec));
    auto replies = ftplib({"replies", "NOOP", "PORT 10,1,2,3,40,1", "EPRT |1|127.0.0.1|21|", "DELE partial.pdf"});
    EXPECT_EQ(nlohmann::json::array({"200 NOOP ok.", "500 Illegal PORT command.", "500 Illegal PORT command.",
                                     "550 Permission denied."}),
              replies["replies"]);
}

}  // namespace
