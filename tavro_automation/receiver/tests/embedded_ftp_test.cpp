// The receiver as the window and tavroctl start it: its log lines, port and folder
// rules, the one anonymous user and its rights, the limits, stop and restart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "ftp_test_client.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "receiver/embedded_ftp.h"
#include "testing/eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp_test::Client;
using ftp_test::snapshot;

class Log {
public:
    LogCallback callback() {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            all.push_back(line);
        };
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex);
        return all;
    }
    // The lines once there are that many (or after the wait, whatever came).
    std::vector<std::string> lines_once(std::size_t count) {
        testing_support::poll_until([&] { return lines().size() >= count; }, 5s);
        return lines();
    }
private:
    std::mutex mutex;
    std::vector<std::string> all;
};

class Receiver : public ::testing::Test {
protected:
    // Starts on a port the system picks; fails the test when the start fails.
    void start_receiver() {
        ASSERT_TRUE(receiver.start_on_any_port(folder_text(), "192.168.0.7", "127.0.0.1"))
            << (log.lines().empty() ? "" : log.lines().back());
        port = receiver.port();
        ASSERT_NE(0, port);
    }
    std::string folder_text() const { return platform::path_to_utf8(folder); }

    ftp_test::TempFolder temp;
    fs::path folder = temp.path() / "Scan";
    Log log;
    EmbeddedReceiver receiver{log.callback()};
    std::uint16_t port = 0;
};

TEST_F(Receiver, StartCreatesTheFolderWithItsParentsAndLogsTwoLines) {
    folder = temp.path() / "new" / "nested" / "스캔";
    start_receiver();
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ((std::vector<std::string>{"FTP 서버 시작: 192.168.0.7:" + std::to_string(port),
                                        "수신 폴더: " + folder_text()}),
              log.lines());
    EXPECT_TRUE(receiver.holds_server());
    Client client(port);
    EXPECT_EQ(220, client.greeting().code);
}

// Windows: a folder deeper than a plain path reaches (260 characters) still works.
TEST_F(Receiver, DeepFolderIsCreatedAtTheStartAndReceivesScans) {
    folder = temp.path() / std::string(120, 'a') / std::string(120, 'b') / "스캔";
    ASSERT_GT(folder_text().size(), 260u);
    start_receiver();
    Client client(port);
    client.login();
    EXPECT_EQ(226, client.upload("STOR scan.pdf", "whole").code);
    EXPECT_EQ("scan.pdf\r\n", client.listing("NLST"));
    EXPECT_EQ("213 5", client.command("SIZE scan.pdf").text);
    EXPECT_EQ("스캔 수신: scan.pdf (5 B)", log.lines_once(3).back());
}

TEST_F(Receiver, ScanThatAnEarlierRunNeverFinishedIsKeptAndNamedAfterTheStartLines) {
    fs::create_directories(folder);
    ftp_test::write_file(folder / platform::utf8_to_path(".ftp-upload-0123456789abcdef-스캔.pdf"), "%PDF-1.4 first half");
    start_receiver();
    EXPECT_EQ((std::vector<std::string>{"FTP 서버 시작: 192.168.0.7:" + std::to_string(port),
                                        "수신 폴더: " + folder_text(),
                                        "스캔 수신 실패: 스캔.pdf.partial (이전 실행에서 끊김)"}),
              log.lines_once(3));
    EXPECT_EQ("스캔.pdf.partial 19\n", snapshot(folder));
}

// The walk for abandoned uploads goes on after a stop (it only renames), but its lines
// no longer reach the log: the owner of the callback may be gone once stop() returns.
TEST_F(Receiver, StopCutsOffTheLogEvenWhileTheWalkForAbandonedUploadsGoesOn) {
    // Enough for a walk that outlasts the stop by far; Wine takes about 8 ms for each.
#ifdef _WIN32
    constexpr int PLANTED = 300;
#else
    constexpr int PLANTED = 15000;
#endif
    fs::create_directories(folder);
    for (int i = 0; i < PLANTED; ++i)
        ftp_test::write_file(folder / (".ftp-upload-0123456789abcdef-scan" + std::to_string(i) + ".pdf"), "");
    start_receiver();
    receiver.stop();
    const std::size_t lines_at_stop = log.lines().size();
    auto kept = [&] {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            count += entry.path().extension() == ".partial";
        return count;
    };
    ASSERT_TRUE(testing_support::eventually([&] { return kept() == PLANTED; }, 120s, "the walk renames every upload"));
    EXPECT_EQ(lines_at_stop, log.lines().size()) << log.lines().back();
}

// An empty "FTP 서버" field tells nothing about where the receiver is; the line then
// names the address it listens on.
TEST_F(Receiver, PortTextIsDecimalWithBlanksAroundAndAnEmptyServerFieldNamesTheListenAddress) {
    port = ftp_test::port_the_system_picked();
    ASSERT_TRUE(receiver.start(" \t" + std::to_string(port) + " ", folder_text(), "", "127.0.0.1"));
    EXPECT_EQ("FTP 서버 시작: 127.0.0.1:" + std::to_string(port), log.lines().at(0));
    EXPECT_TRUE(ftp_test::port_accepts(port));
}

TEST_F(Receiver, FailedStartsLogOneLineAndHoldNoServer) {
    fs::path file_in_the_way = temp.path() / "file";
    ftp_test::write_file(file_in_the_way, "x");
    asio::io_context io;
    // Held by another program the plain way: the port is in use, whatever the system.
    asio::ip::tcp::acceptor taken(io, {asio::ip::make_address("127.0.0.1"), 0}, /*reuse_addr=*/false);
    const std::string taken_port = std::to_string(taken.local_endpoint().port());
    // says: what the Korean text names (the port, the folder) and where to change it.
    struct Case { std::string port, folder; std::vector<std::string> says; };
    const std::string folder = folder_text();
    const std::string in_the_way = platform::path_to_utf8(file_in_the_way);
    const std::vector<std::string> bad_port = {"FTP 포트 번호가 올바르지 않습니다", "'FTP 포트' 칸"};
    std::vector<Case> cases = {
        {"abc", folder, bad_port}, {"", folder, bad_port}, {"0", folder, bad_port}, {"65536", folder, bad_port},
        {"21a", folder, bad_port}, {"-21", folder, bad_port}, {"+21", folder, bad_port}, {"2 1", folder, bad_port},
        {"0x15", folder, bad_port}, {"99999999999999999999", folder, bad_port},
        {"2121", in_the_way, {"수신 폴더를 만들 수 없습니다: " + in_the_way, "'찾기'"}},
        {"2121", in_the_way + "/below", {"수신 폴더를 만들 수 없습니다", "'찾기'"}},
        {taken_port, folder, {"다른 프로그램이 포트 " + taken_port + "번을 쓰고 있어", "'FTP 포트' 칸에 다른 포트"}},
    };
#ifndef _WIN32
    // A folder that exists and takes no file, whoever we are.
    cases.push_back({"2121", "/proc", {"수신 폴더에 파일을 쓸 수 없습니다: /proc", "'찾기'"}});
#endif
    for (const auto& c : cases) {
        EmbeddedReceiver failing(log.callback());
        std::size_t before = log.lines().size();
        EXPECT_FALSE(failing.start(c.port, c.folder, "h", "127.0.0.1")) << c.port << " " << c.folder;
        EXPECT_FALSE(failing.holds_server());
        EXPECT_EQ(0, failing.port());
        auto lines = log.lines();
        ASSERT_EQ(before + 1, lines.size()) << c.port;
        EXPECT_EQ(0u, lines.back().rfind("FTP 서버 시작 실패: ", 0)) << lines.back();
        for (const auto& part : c.says) EXPECT_NE(std::string::npos, lines.back().find(part)) << lines.back();
    }
}

// The advice names a port that can be had now: 2121 itself may be the one taken.
TEST_F(Receiver, ATakenPortsAdviceNamesAPortThatIsFreeNow) {
    asio::io_context io;
    std::optional<asio::ip::tcp::acceptor> held_2121;
    try {
        held_2121.emplace(io, asio::ip::tcp::endpoint{asio::ip::make_address("127.0.0.1"), 2121});
    } catch (const std::system_error&) {
        // Another program holds it: taken all the same.
    }
    asio::ip::tcp::acceptor other(io, {asio::ip::make_address("127.0.0.1"), 0});
    for (std::uint16_t taken : {std::uint16_t{2121}, other.local_endpoint().port()}) {
        SCOPED_TRACE(taken);
        EmbeddedReceiver failing(log.callback());
        ASSERT_FALSE(failing.start(std::to_string(taken), folder_text(), "h", "127.0.0.1"));
        const std::string line = log.lines().back();
        std::smatch advised;
        ASSERT_TRUE(std::regex_search(line, advised, std::regex("다른 포트\\(예: ([0-9]+)\\)"))) << line;
        const int port_advised = std::stoi(advised[1]);
        EXPECT_NE(taken, port_advised) << line;
        std::error_code ec;
        asio::ip::tcp::acceptor probe(io);
        probe.open(asio::ip::tcp::v4());
        probe.bind({asio::ip::make_address("127.0.0.1"), static_cast<std::uint16_t>(port_advised)}, ec);
        EXPECT_FALSE(ec) << "the advised port " << port_advised << " cannot be had: " << ec.message();
    }
}

// The system's own text in the line reads as text in the user's language. Windows gives
// it in the ANSI code page (949 on a Korean PC), as Wine does with LC_ALL=ko_KR.UTF-8 in
// the program's environment (receiver_tests_korean).
TEST_F(Receiver, FolderFailureCarriesTheSystemsTextInTheUsersLanguage) {
    fs::path file_in_the_way = temp.path() / "file";
    ftp_test::write_file(file_in_the_way, "x");
    EmbeddedReceiver failing(log.callback());
    ASSERT_FALSE(failing.start("2121", platform::path_to_utf8(file_in_the_way / "below"), "h", "127.0.0.1"));
    const std::string line = log.lines().back();
    EXPECT_TRUE(platform::is_valid_utf8(line)) << line;
    const char* language = std::getenv("LC_ALL");
#ifdef _WIN32
    if (language && std::string_view(language).substr(0, 5) == "ko_KR") {
        EXPECT_NE(std::string::npos, line.find("경로를 찾을 수 없습니다)")) << line;
    }
#else
    (void)language;  // a Linux program's texts are UTF-8 as they come
#endif
}

TEST_F(Receiver, RelativeAndEmptyFolderTextsAreTakenFromTheWorkingFolder) {
    fs::path saved = fs::current_path();
    fs::current_path(temp.path());
    bool started = receiver.start_on_any_port("relative/../inbox", "h", "127.0.0.1");
    receiver.stop();
    EmbeddedReceiver second(log.callback());
    bool second_started = second.start_on_any_port("", "h", "127.0.0.1");
    second.stop();
    fs::current_path(saved);
    ASSERT_TRUE(started && second_started) << log.lines().back();
    EXPECT_EQ("수신 폴더: " + platform::path_to_utf8(temp.path() / "inbox"), log.lines().at(1));
    EXPECT_EQ("수신 폴더: " + platform::path_to_utf8(temp.path()), log.lines().at(3));
}

TEST_F(Receiver, OnlyTheAnonymousUserLogsInWithAnyPassword) {
    start_receiver();
    const std::pair<std::string, std::string> accepted[] = {{"anonymous", ""}, {"anonymous", "scanner@"},
                                                             {"anonymous", "긴 비밀번호"}};
    for (const auto& [user, password] : accepted) {
        Client client(port);
        EXPECT_EQ(331, client.command("USER " + user).code);
        EXPECT_EQ(230, client.command("PASS " + password).code) << "'" << password << "'";
    }
    for (std::string user : {"admin", "ftp", "Anonymous", "root", "anonymous2"}) {
        Client client(port);
        EXPECT_EQ(331, client.command("USER " + user).code);
        EXPECT_EQ(530, client.command("PASS secret").code) << user;
        EXPECT_EQ(530, client.command("PWD").code) << user;
    }
}

TEST_F(Receiver, ChangeDirectoryListAndStoreWorkAndNothingElseChangesTheDisk) {
    fs::create_directories(folder / "sub");
    ftp_test::write_file(folder / "sub" / "old.pdf", "old scan");
    start_receiver();
    Client client(port);
    client.login();
    // Allowed: change directory, list, file information, store.
    const std::pair<std::string, int> allowed[] = {
        {"CWD sub", 250}, {"PWD", 257}, {"SIZE old.pdf", 213}, {"MDTM old.pdf", 213}, {"MLST old.pdf", 250},
        {"CDUP", 250}, {"STAT sub", 213}, {"TYPE I", 200}, {"NOOP", 200}, {"SYST", 215}, {"FEAT", 211},
    };
    for (const auto& [line, code] : allowed) EXPECT_EQ(code, client.command(line).code) << line;
    EXPECT_NE(std::string::npos, client.listing("LIST sub").find("old.pdf"));
    EXPECT_EQ("old.pdf\r\n", client.listing("NLST sub"));
    EXPECT_NE(std::string::npos, client.listing("MLSD sub").find("type=file;size=8;"));
    EXPECT_EQ(226, client.upload("STOR sub/new.pdf", "new scan").code);
    EXPECT_EQ(226, client.upload("STOU", "unique").code);

    // Refused for lack of a right: the disk stays as it was after each.
    const std::string before = snapshot(folder);
    const std::string refused[] = {
        "RETR sub/old.pdf", "APPE sub/old.pdf", "DELE sub/old.pdf", "RMD sub", "MKD made", "XMKD made",
        "RNFR sub/old.pdf", "RNTO sub/renamed.pdf", "MFMT 20200101000000 sub/old.pdf",
        "SITE CHMOD 777 sub/old.pdf", "XRMD sub",
    };
    for (const auto& line : refused) {
        EXPECT_EQ(550, client.command(line).code) << line;
        EXPECT_EQ(before, snapshot(folder)) << line;
    }
    EXPECT_EQ(502, client.command("ACCT x").code);
    EXPECT_EQ(before, snapshot(folder));
}

// Waits until the log has that many lines; returns them.
TEST_F(Receiver, EveryUploadWritesOneLineWithWhereItWentAndItsSize) {
    fs::create_directories(folder / "sub");
    start_receiver();
    Client client(port);
    client.login();
    const std::pair<std::string, std::size_t> uploads[] = {
        {"sub/스캔.pdf", 1536}, {"sub/스캔.pdf", 1536}, {"small.pdf", 100}, {"big.pdf", 5 * 1024 * 1024 / 2},
        {"empty.pdf", 0}, {"1023.pdf", 1023}, {"1024.pdf", 1024},
    };
    for (const auto& [name, size] : uploads) ASSERT_EQ(226, client.upload("STOR " + name, std::string(size, 's')).code);

    // Cut off after some bytes arrived: what came is kept, and the line says so.
    auto data = client.open_passive();
    ASSERT_EQ(150, client.command("STOR cut.pdf").code);
    asio::write(data, asio::buffer(std::string(1000, 'c')));
    auto arrived = [&] {
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::error_code ec;
            if (entry.path().filename().string().rfind(".ftp-upload-", 0) == 0 && fs::file_size(entry.path(), ec) == 1000) return true;
        }
        return false;
    };
    EXPECT_TRUE(testing_support::eventually(arrived, 5s, "the cut upload's bytes arrive"));
    EXPECT_EQ(426, client.command("ABOR").code);

    auto lines = log.lines_once(2 + std::size(uploads) + 1);
    EXPECT_EQ((std::vector<std::string>{
                  "스캔 수신: sub/스캔.pdf (1.5 KB)",
                  "스캔 수신: sub/스캔 (1).pdf (1.5 KB)",
                  "스캔 수신: small.pdf (100 B)",
                  "스캔 수신: big.pdf (2.5 MB)",
                  "스캔 수신: empty.pdf (0 B)",
                  "스캔 수신: 1023.pdf (1023 B)",
                  "스캔 수신: 1024.pdf (1.0 KB)",
                  "스캔 수신 실패: cut.pdf.partial (전송 중단)",
              }),
              std::vector<std::string>(lines.begin() + 2, lines.end()));
}

TEST_F(Receiver, EveryRefusedUploadWritesOneLineThatCannotFakeAnother) {
    fs::create_directories(folder / platform::utf8_to_path("폴더.pdf"));
    start_receiver();
    Client client(port);
    client.login();
    const std::string hidden = "이름에 보이지 않는 문자나 제어 문자가 있어 받지 않음 - 프린터에서 파일 이름을 바꿔 다시 보내세요";
    const std::string runnable = "문서 형식이 아니라 받지 않음 - 받는 형식은 PDF, JPEG, TIFF, PNG, BMP, GIF, XPS, DOCX, XLSX, PPTX, "
                                 "TXT, CSV와 확장자 없는 이름입니다. 프린터에서 이 중 한 형식으로 다시 보내세요";
    const std::pair<std::string, std::string> refused[] = {
        {"a\u2028FTP 서버 오류: 디스크 손상.pdf", "스캔 수신 실패: a\\u2028FTP 서버 오류: 디스크 손상.pdf (" + hidden + ")"},
        {"zero\u200Bwidth.pdf", "스캔 수신 실패: zero\\u200Bwidth.pdf (" + hidden + ")"},
        {"\u3164.pdf", "스캔 수신 실패: \\u3164.pdf (" + hidden + ")"},
        {"invoice.pdf.exe", "스캔 수신 실패: invoice.pdf.exe (" + runnable + ")"},
        {"sub/a.LNK", "스캔 수신 실패: sub/a.LNK (" + runnable + ")"},
        {"desktop.ini", "스캔 수신 실패: desktop.ini (" + runnable + ")"},
        {"\xFF\xFE.pdf", "스캔 수신 실패: \\xFF\\xFE.pdf (이름의 글자를 읽을 수 없음 (UTF-8도 한국어 코드 페이지 949도 아님) - "
                        "프린터에서 파일 이름을 바꿔 다시 보내세요)"},
        {std::string(256, 'n'), "스캔 수신 실패: " + std::string(256, 'n') + " (이름이 너무 김 - 더 짧은 파일 이름으로 다시 보내세요)"},
        {"폴더.pdf", "스캔 수신 실패: 폴더.pdf (같은 이름의 폴더나 특수 파일이 있음 - 수신 폴더에서 그 이름을 비우거나 다른 이름으로 보내세요)"},
        {"없는 폴더/a.pdf", "스캔 수신 실패: 없는 폴더/a.pdf (저장할 폴더가 없거나 열 수 없음 - 수신 폴더와 프린터의 저장 경로를 확인하세요)"},
    };
    std::vector<std::string> expected;
    for (const auto& [name, line] : refused) {
        EXPECT_EQ(553, client.upload("STOR " + name, "x").code) << name;
        expected.push_back(line);
    }
    // Korean (UTF-8 or the device's code page 949), spaces and dots are as good as ever.
    for (const std::string& name : {std::string("스캔 2024.01.05.pdf"), std::string("\xBD\xBA\xC4\xB5.pdf"),
                                    std::string("a b..c.pdf")}) {
        EXPECT_EQ(226, client.upload("STOR " + name, "x").code) << name;
    }
    expected.push_back("스캔 수신: 스캔 2024.01.05.pdf (1 B)");
    expected.push_back("스캔 수신: 스캔.pdf (1 B)");
    expected.push_back("스캔 수신: a b..c.pdf (1 B)");
    auto lines = log.lines_once(2 + expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + 2, lines.end()));
}

TEST_F(Receiver, ThreePerAddressAndTenInAllWhileTheOpenOnesGoOn) {
    start_receiver();
    std::vector<std::unique_ptr<Client>> open;
    for (int i = 0; i < 3; ++i) open.push_back(std::make_unique<Client>(port, "127.0.0.2"));
    Client fourth(port, "127.0.0.2");
    EXPECT_EQ(421, fourth.greeting().code);
    EXPECT_TRUE(fourth.closed_by_server());
    // Seven more from three other addresses make ten; an eleventh from one of them is refused.
    for (const char* from : {"127.0.0.3", "127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4", "127.0.0.4", "127.0.0.5"}) {
        open.push_back(std::make_unique<Client>(port, from));
        EXPECT_EQ(220, open.back()->greeting().code) << from;
    }
    Client eleventh(port, "127.0.0.5");
    EXPECT_EQ(421, eleventh.greeting().code);
    for (auto& client : open) {
        client->login();
        EXPECT_EQ(200, client->command("NOOP").code);
    }
    EXPECT_EQ(226, open.front()->upload("STOR while-full.pdf", "x").code);
    // A device from an address that holds none gets in once the sessions are no longer
    // fresh (10 s after their login): the session idle longest (the second, logged in
    // before all but the first, which has just stored a file) makes room.
    Client newcomer(port, "127.0.0.6", testing_support::scaled(30s));
    EXPECT_EQ(220, newcomer.greeting().code);
    EXPECT_EQ(421, open[1]->read_reply().code);
    EXPECT_TRUE(open[1]->closed_by_server());
    newcomer.login();
    EXPECT_EQ(226, newcomer.upload("STOR newcomer.pdf", "x").code);
    // A place that frees up is taken again.
    EXPECT_EQ(221, open.back()->command("QUIT").code);
    EXPECT_TRUE(open.back()->closed_by_server());
    open.pop_back();
    EXPECT_TRUE(testing_support::eventually([&] { return Client(port, "127.0.0.2").greeting().code == 220; }, 5s,
                                            "the freed place is given to the next"));
}

TEST_F(Receiver, StopClosesEverythingAndARestartGetsTheSamePortAtOnce) {
    start_receiver();
    for (int round = 0; round < 10; ++round) {
        Client client(port);
        client.login();
        auto data = client.open_passive();
        auto started = std::chrono::steady_clock::now();
        receiver.stop();
        // At once: far below the open session's own limits (15 s for its data connection).
        EXPECT_LT(std::chrono::steady_clock::now() - started, testing_support::scaled(5s)) << "round " << round;
        EXPECT_FALSE(receiver.holds_server());
        EXPECT_TRUE(client.closed_by_server()) << "round " << round;
        receiver.stop();  // harmless without a server
        ASSERT_TRUE(receiver.start(std::to_string(port), folder_text(), "h", "127.0.0.1"))
            << log.lines().back();
    }
    Client client(port);
    client.login();
    EXPECT_EQ(226, client.upload("STOR after-restarts.pdf", "x").code);
}

TEST_F(Receiver, DestroyedWhileClientsAreConnectedWithoutWaitingForThem) {
    auto short_lived = std::make_unique<EmbeddedReceiver>(log.callback());
    ASSERT_TRUE(short_lived->start_on_any_port(folder_text(), "h", "127.0.0.1"));
    port = short_lived->port();
    Client client(port);
    client.login();
    short_lived.reset();
    EXPECT_TRUE(client.closed_by_server());
    EXPECT_FALSE(ftp_test::port_accepts(port));
}

}  // namespace
