// The server driven over loopback by the test client: paths, names, data connections,
// broken input, broken transfers, timeouts, stop and restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "ftp/abandoned_uploads.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "server_fixture.h"
#include "testing/eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp::Right;
using ftp_test::Client;
using ftp_test::read_file;
using ftp_test::snapshot;
using testing_support::eventually;
using testing_support::scaled;

const ftp::Rights RECEIVING = Right::CHANGE_DIRECTORY | Right::LIST | Right::STORE;
const bool WINDOWS = fs::path::preferred_separator == '\\';

class Protocol : public ftp_test::ServerFixture {};

TEST_F(Protocol, EveryPathStaysInsideTheHome) {
    fs::create_directories(home / "sub");
    start(RECEIVING);
    Client client(port());
    client.login();
    std::string outside_before = snapshot(outside);
    struct Case { std::string line; int code; std::string pwd; };
    const Case cases[] = {
        {"CWD ../../..", 250, "/"},
        {"CWD /../../..", 250, "/"},
        {"CWD ..\\..\\outside", 550, "/"},  // "/outside" inside the home does not exist
        {"CWD sub", 250, "/sub"},
        {"CWD ../../../sub", 250, "/sub"},
        {"CDUP", 250, "/"},
        {"CDUP", 250, "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.code, client.command(c.line).code) << c.line;
        EXPECT_EQ("257 \"" + c.pwd + "\" is the current directory", client.command("PWD").text) << c.line;
    }
    // Each lands inside the home; "/outside" there does not exist, so that one fails.
    const std::pair<std::string, int> uploads[] = {
        {"../escape1.txt", 226}, {"../../outside/escape2.txt", 553}, {"..\\..\\escape3.txt", 226},
        {"/../escape4.txt", 226}, {"sub/../../sub/escape5.txt", 226},
    };
    for (const auto& [name, code] : uploads) EXPECT_EQ(code, client.upload("STOR " + name, "data").code) << name;
    EXPECT_EQ(outside_before, snapshot(outside));
    EXPECT_EQ("escape1.txt 4\nescape3.txt 4\nescape4.txt 4\nsub/\nsub/escape5.txt 4\n", snapshot(home));
    EXPECT_EQ(550, client.command("SIZE ../outside/secret.txt").code);
}

TEST_F(Protocol, SymbolicLinkPointingOutIsNeitherFollowedNorListed) {
    std::error_code ec;
    fs::create_directory_symlink(outside, home / "out", ec);
    if (ec) GTEST_SKIP() << "this account cannot make symbolic links";
    start(RECEIVING);
    Client client(port());
    client.login();
    EXPECT_EQ(550, client.command("CWD out").code);
    EXPECT_EQ(550, client.upload("STOR out/planted.txt", "x").code);
    EXPECT_EQ(550, client.command("SIZE out/secret.txt").code);
    EXPECT_EQ(550, client.command("MLST out").code);
    EXPECT_EQ("", client.listing("NLST"));
    EXPECT_FALSE(fs::exists(outside / "planted.txt"));
}

TEST_F(Protocol, UploadsArriveWholeUnderTheirUnicodeNames) {
    start(RECEIVING);
    Client client(port());
    client.login();
    ASSERT_EQ(200, client.command("TYPE I").code);
    std::string binary;
    for (std::uint32_t i = 0; i < 3 * 1024 * 1024 + 17; ++i) binary += static_cast<char>((i * 7919u) >> 3);
    struct Case { std::string sent_name, disk_name; };
    const Case cases[] = {
        {"scan.pdf", "scan.pdf"},
        {"스캔 001.pdf", "스캔 001.pdf"},                 // UTF-8
        {"\xBD\xBA\xC4\xB5_002.pdf", "스캔_002.pdf"},     // the Korean code page, from a device without UTF8
    };
    for (const auto& c : cases) {
        ASSERT_EQ(226, client.upload("STOR " + c.sent_name, binary).code) << c.disk_name;
        EXPECT_EQ(binary, read_file(home / platform::utf8_to_path(c.disk_name))) << c.disk_name;
    }
    EXPECT_EQ(200, client.command("OPTS UTF8 ON").code);
    EXPECT_EQ("scan.pdf\r\n스캔 001.pdf\r\n스캔_002.pdf\r\n", client.listing("NLST"));
    EXPECT_EQ("213 " + std::to_string(binary.size()), client.command("SIZE 스캔_002.pdf").text);
}

TEST_F(Protocol, NamesWindowsCannotHoldAreRefusedThere) {
    start(RECEIVING);
    Client client(port());
    client.login();
    for (std::string name : {"CON", "nul.pdf", "scan:hidden.pdf", "a|b.pdf"}) {
        EXPECT_EQ(WINDOWS ? 553 : 226, client.upload("STOR " + name, "x").code) << name;
    }
    EXPECT_EQ(553, client.upload("STOR scan.pdf.", "x").code) << "and no kept type anywhere";
}

TEST_F(Protocol, AsciiUploadsAreStoredByteForByte) {
    start(RECEIVING);
    Client client(port());
    client.login();
    ASSERT_EQ(200, client.command("TYPE A").code);
    ASSERT_EQ(226, client.upload("STOR notes.txt", "one\r\ntwo\r\nbare\rcr\r\n").code);
    // A scanner that leaves the default type must still get its PDF stored unchanged.
    EXPECT_EQ("one\r\ntwo\r\nbare\rcr\r\n", read_file(home / "notes.txt"));
}

TEST_F(Protocol, BrokenAndOverlongLinesAreRefused) {
    start(RECEIVING);
    {
        Client client(port());
        const std::pair<std::string, int> cases[] = {
            {"\r\n", 500},
            {"HELLO\r\n", 502},
            {"NO\x01OP\r\n", 500},
            {"\x80\x81\x82\r\n", 500},
            {std::string("USER a\0b\r\n", 10), 501},
            {"STOR x\r\n", 530},  // before login
            {"USER anonymous\r\n", 331},
            {"PASS\r\n", 230},
            {"MODE B\r\n", 504},
            {"TYPE X\r\n", 504},
            {"EPRT |9|x|1|\r\n", 522},
            {"PORT 1,2,3\r\n", 501},
        };
        for (const auto& [line, code] : cases) EXPECT_EQ(code, client.send_raw(line).code) << line;
    }
    Client client(port());
    EXPECT_EQ(500, client.send_raw(std::string(6000, 'A') + "\r\n").code);
    EXPECT_TRUE(client.closed_by_server());
    Client next(port());
    EXPECT_EQ(220, next.greeting().code) << "the server goes on";
}

TEST_F(Protocol, ActiveModeOnlyToTheClientItselfAndNeverToAPrivilegedPort) {
    start(RECEIVING);
    Client client(port());
    client.login();
    const std::pair<std::string, int> cases[] = {
        {"PORT 10,0,0,1,19,137", 500},        // a third party: the bounce attack
        {"PORT 127,0,0,2,19,137", 500},       // another loopback address is another host too
        {"PORT 127,0,0,1,0,25", 500},         // below 1024
        {"EPRT |1|192.168.0.1|5000|", 500},
        {"EPRT |1|127.0.0.1|1023|", 500},
        {"PORT 127,0,0,1,19,137", 200},
        {"EPRT |1|127.0.0.1|5001|", 200},
        {"EPSV ALL", 200},                    // from here on only EPSV
        {"PORT 127,0,0,1,19,137", 501},
        {"PASV", 501},
        {"EPSV", 229},
    };
    for (const auto& [line, code] : cases) EXPECT_EQ(code, client.command(line).code) << line;
}

TEST_F(Protocol, PassiveConnectionFromAnotherAddressIsRefused) {
    start(RECEIVING);
    Client client(port());
    client.login();
    auto p = client.epsv_port();
    asio::ip::tcp::socket stranger(client.context());
    stranger.open(asio::ip::tcp::v4());
    stranger.bind({asio::ip::make_address("127.0.0.2"), 0});
    stranger.connect({asio::ip::make_address("127.0.0.1"), p});
    char byte;
    std::error_code ec;
    stranger.read_some(asio::buffer(&byte, 1), ec);  // closed at once by the server
    EXPECT_TRUE(ec) << "the stranger's connection was kept";

    asio::ip::tcp::socket own(client.context());
    own.open(asio::ip::tcp::v4());
    own.bind({asio::ip::make_address("127.0.0.1"), 0});
    own.connect({asio::ip::make_address("127.0.0.1"), p});
    ASSERT_EQ(150, client.command("STOR own.txt").code);
    asio::write(own, asio::buffer(std::string("mine")));
    own.close();
    EXPECT_EQ(226, client.read_reply().code);
    EXPECT_EQ("mine", read_file(home / "own.txt"));
}

// The file's size; 0 while it is not there.
std::uintmax_t size_of(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// The one file of the folder whose name marks an upload still arriving, or empty.
fs::path arriving_upload(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (platform::path_to_utf8(entry.path().filename()).rfind(".ftp-upload-", 0) == 0) return entry.path();
    }
    return {};
}

// Whether an upload arriving into the folder has the size yet.
bool arriving_with_size(const fs::path& folder, std::uintmax_t size) {
    const fs::path file = arriving_upload(folder);
    return !file.empty() && size_of(file) == size;
}

TEST_F(Protocol, UploadCutOffIsKeptAsPartialAndNeverUnderItsName) {
    start(RECEIVING);
    const std::string part(1024 * 1024 + 3, 'x');
    for (bool reset : {false, true}) {
        // Wine closes a socket with a zero linger gracefully: no reset to be seen there.
        if (reset && WINDOWS) continue;
        std::string name = reset ? "reset.pdf" : "killed.pdf";
        {
            Client client(port());
            client.login();
            client.command("TYPE I");
            auto data = client.open_passive();
            ASSERT_EQ(150, client.command("STOR " + name).code);
            asio::write(data, asio::buffer(part));
            if (reset) {
                ASSERT_TRUE(eventually([&] { return arriving_with_size(home, part.size()); }, 5s, "the bytes arrive"));
                EXPECT_FALSE(fs::exists(home / name)) << "nothing under the final name before 226";
                // A crashed network resets the connection.
                data.set_option(asio::socket_base::linger(true, 0));
            }
            // A killed client's sockets close at once (FIN): for the server that is the end.
            data.close();
        }  // and the control connection goes with it
        std::string kept = reset ? name + ".partial" : name;
        EXPECT_TRUE(eventually([&] { return size_of(home / kept) == part.size(); }, 5s, "what arrived is kept"))
            << kept << " holds " << size_of(home / kept) << " bytes";
        Client next(port());
        next.login();
        EXPECT_EQ(200, next.command("NOOP").code) << name;
    }
    std::string size = " " + std::to_string(part.size()) + "\n";
    EXPECT_EQ("killed.pdf" + size + (WINDOWS ? "" : "reset.pdf.partial" + size), snapshot(home));
}

TEST_F(Protocol, UploadsOfAnEndedProcessAreKeptAsPartialAndALiveOneIsLeftAlone) {
    // What a killed server leaves: one temporary name that carries its final name, whose
    // ".partial" is taken, and one that carries none.
    fs::create_directories(home / "sub");
    fs::create_directories(home / "live");
    ftp_test::write_file(home / ".ftp-upload-0123456789abcdef-scan.pdf", "first half");
    ftp_test::write_file(home / "scan.pdf.partial", "an older one");
    ftp_test::write_file(home / "sub" / ".ftp-upload-fedcba9876543210", "nameless");
    // A folder of the user's named like an upload is no upload, nor is what it holds.
    fs::create_directories(home / ".ftp-upload-0123456789abcdef-myfolder");
    ftp_test::write_file(home / ".ftp-upload-0123456789abcdef-myfolder" / "own.txt", "mine");
    start(RECEIVING);
    Client uploader(port());
    uploader.login();
    uploader.command("TYPE I");
    auto data = uploader.open_passive();
    ASSERT_EQ(150, uploader.command("STOR live/arriving.pdf").code);
    asio::write(data, asio::buffer(std::string("still")));
    ASSERT_TRUE(eventually([&] { return arriving_with_size(home / "live", 5); }, 5s, "the bytes arrive"));

    std::vector<std::string> kept;
    ftp::recover_abandoned_uploads(home, [&kept](const std::string& path) { kept.push_back(path); });
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ((std::vector<std::string>{"scan.pdf (1).partial", "sub/ftp-upload-fedcba9876543210.partial"}), kept);

    asio::write(data, asio::buffer(std::string(" arriving")));
    data.close();
    EXPECT_EQ(226, uploader.read_reply().code);
    EXPECT_EQ(".ftp-upload-0123456789abcdef-myfolder/\n.ftp-upload-0123456789abcdef-myfolder/own.txt 4\n"
              "live/\nlive/arriving.pdf 14\nscan.pdf (1).partial 10\nscan.pdf.partial 12\nsub/\n"
              "sub/ftp-upload-fedcba9876543210.partial 8\n",
              snapshot(home));
}

TEST_F(Protocol, UploadArrivesHiddenUntilComplete) {
    start(RECEIVING);
    Client uploader(port());
    uploader.login();
    Client watcher(port());
    watcher.login();
    auto data = uploader.open_passive();
    ASSERT_EQ(150, uploader.command("STOR scan.pdf").code);
    asio::write(data, asio::buffer(std::string("%PDF-1.4 first half")));
    ASSERT_TRUE(eventually([&] { return arriving_with_size(home, 19); }, 5s, "the bytes arrive"));
    EXPECT_EQ("", watcher.listing("NLST"));
    EXPECT_EQ(std::string::npos, watcher.listing("MLSD").find(".ftp-upload-"));
    EXPECT_EQ(std::string::npos, watcher.listing("LIST -a").find(".ftp-upload-"));
    EXPECT_EQ(550, watcher.command("SIZE scan.pdf").code);
    EXPECT_EQ(553, watcher.command("SIZE " + platform::path_to_utf8(arriving_upload(home).filename())).code);
    asio::write(data, asio::buffer(std::string(" second half")));
    data.close();
    EXPECT_EQ(226, uploader.read_reply().code);
    EXPECT_EQ("scan.pdf\r\n", watcher.listing("NLST"));
    EXPECT_EQ("%PDF-1.4 first half second half", read_file(home / "scan.pdf"));
}

TEST_F(Protocol, SameNameUploadsAtOnceBothSurviveWhole) {
    start(RECEIVING);
    Client first(port());
    Client second(port());
    first.login();
    second.login();
    auto first_data = first.open_passive();
    auto second_data = second.open_passive();
    ASSERT_EQ(150, first.command("STOR scan.pdf").code);
    ASSERT_EQ(150, second.command("STOR scan.pdf").code);
    const std::string a(300000, 'a'), b(200000, 'b');
    asio::write(first_data, asio::buffer(a.substr(0, 100000)));
    asio::write(second_data, asio::buffer(b));
    second_data.close();
    EXPECT_EQ(226, second.read_reply().code);
    asio::write(first_data, asio::buffer(a.substr(100000)));
    first_data.close();
    EXPECT_EQ(226, first.read_reply().code);
    EXPECT_EQ(b, read_file(home / "scan.pdf")) << "the first to complete takes the name";
    EXPECT_EQ(a, read_file(home / "scan (1).pdf"));
}

// Names of up to 255 bytes (Linux) or UTF-16 units (Windows): the longest fit with " (1)"
// or ".partial" added, also where the whole path passes 260 characters (Windows).
TEST_F(Protocol, LongNamesStillEndVisibleAndTooLongOnesAreRefusedBeforeTheirData) {
    ftp_test::UploadReports reports;
    ftp::Options options;
    options.on_upload = reports.callback();
    start(RECEIVING, options);
    Client client(port());
    client.login();
    struct Case { std::string name; int uploads; bool cut_off; std::string last_kept; };
    std::vector<Case> cases = {
        {std::string(249, 'a') + ".pdf", 2, false, std::string(247, 'a') + " (1).pdf"},
        {std::string(251, 'b') + ".pdf", 2, false, std::string(247, 'b') + " (1).pdf"},
        {std::string(244, 'c') + ".pdf", 1, true, std::string(243, 'c') + ".pdf.partial"},
        {std::string(250, 'd'), 1, true, std::string(247, 'd') + ".partial"},
    };
    // 253 bytes on Linux: the cut falls between whole characters. (Wine keeps Windows names
    // in Linux ones, so it cannot hold 255 units of Korean.)
    if (!WINDOWS) {
        std::string korean;
        for (int i = 0; i < 83; ++i) korean += "스";
        std::string kept;
        for (int i = 0; i < 82; ++i) kept += "스";
        cases.push_back({korean + ".pdf", 2, false, kept + " (1).pdf"});
    }
    for (const auto& c : cases) {
        for (int i = 0; i < c.uploads; ++i) {
            if (!c.cut_off) {
                ASSERT_EQ(226, client.upload("STOR " + c.name, "whole").code) << c.name;
                continue;
            }
            auto data = client.open_passive();
            ASSERT_EQ(150, client.command("STOR " + c.name).code);
            asio::write(data, asio::buffer(std::string("half")));
            ASSERT_TRUE(eventually([&] { return arriving_with_size(home, 4); }, 5s, "the bytes arrive"));
            EXPECT_EQ(426, client.command("ABOR").code);
            EXPECT_EQ(226, client.read_reply().code);
        }
        auto all = reports.all();
        ASSERT_FALSE(all.empty());
        const auto last = all.back();
        if (!c.last_kept.empty()) {
            EXPECT_EQ(c.last_kept, last.path);
        }
        EXPECT_TRUE(platform::is_valid_utf8(last.path)) << last.path;
        EXPECT_LE(platform::utf8_to_path(last.path).native().size(), 255u) << last.path;
        EXPECT_EQ(c.cut_off ? ftp::UploadEnd::ABORTED : ftp::UploadEnd::STORED, last.end) << last.detail;
    }
    // No name of this system could hold it: refused before the 150, nothing written.
    for (const std::string& name : {std::string(252, 'e') + ".pdf", std::string(300, 'f')}) {
        EXPECT_EQ(553, client.command("STOR " + name).code);
        EXPECT_EQ(ftp::UploadRefusal::TOO_LONG, reports.all().back().refusal);
    }
    EXPECT_EQ(200, client.command("NOOP").code);
    std::size_t names = 0;
    for (const auto& entry : fs::directory_iterator(home)) {
        ++names;
        EXPECT_NE(0u, platform::path_to_utf8(entry.path().filename()).rfind(".ftp-upload-", 0)) << "left hidden";
    }
    EXPECT_EQ(WINDOWS ? 6u : 8u, names);
}

// Past the 260 characters of a plain Windows path every command still finds the file.
TEST_F(Protocol, FilesPastTheLongestPlainPathAreListedWithTheirSize) {
    start(RECEIVING);
    Client client(port());
    client.login();
    const std::string name = std::string(246, 'g') + ".pdf";
    ASSERT_GT(platform::path_to_utf8(home / name).size(), 260u);
    ASSERT_EQ(226, client.upload("STOR " + name, "whole").code);
    EXPECT_NE(std::string::npos, client.listing("LIST").find(" 5 ")) << "LIST shows its size";
    EXPECT_NE(std::string::npos, client.listing("MLSD").find("type=file;size=5;")) << "MLSD shows its size";
    EXPECT_EQ("213 5", client.command("SIZE " + name).text);
    EXPECT_EQ(213, client.command("MDTM " + name).code);
    EXPECT_EQ(250, client.command("MLST " + name).code);
}

TEST_F(Protocol, StorOverAnExistingFileKeepsBoth) {
    ftp_test::write_file(home / "scan.pdf", "earlier scan");
    ftp_test::write_file(home / "scan (1).pdf", "another earlier scan");
    ftp_test::write_file(home / "report", "no extension");
    fs::create_directories(home / "sub");
    ftp_test::write_file(home / "sub" / "a.b.pdf", "dots");
    start(RECEIVING);
    Client client(port());
    client.login();
    const std::pair<std::string, std::string> cases[] = {
        {"scan.pdf", "scan (2).pdf"}, {"scan.pdf", "scan (3).pdf"}, {"report", "report (1)"},
        {"sub/a.b.pdf", "sub/a.b (1).pdf"},
    };
    for (const auto& [sent, stored] : cases) {
        EXPECT_EQ(226, client.upload("STOR " + sent, "new " + stored).code) << sent;
        EXPECT_EQ("new " + stored, read_file(home / platform::utf8_to_path(stored))) << stored;
    }
    EXPECT_EQ("earlier scan", read_file(home / "scan.pdf"));
    EXPECT_EQ("another earlier scan", read_file(home / "scan (1).pdf"));
    EXPECT_EQ("no extension", read_file(home / "report"));
    EXPECT_EQ("dots", read_file(home / "sub" / "a.b.pdf"));
}

TEST_F(Protocol, FolderSwappedForALinkAfterStorWritesNothingOutside) {
    fs::create_directories(home / "sub");
    start(RECEIVING);
    Client client(port());
    client.login();
    auto p = client.epsv_port();
    ASSERT_EQ(150, client.command("STOR sub/planted.txt").code);
    std::string outside_before = snapshot(outside);
    fs::rename(home / "sub", home / "sub-before");
    std::error_code ec;
    fs::create_directory_symlink(outside, home / "sub", ec);
    if (ec) GTEST_SKIP() << "this account cannot make symbolic links";
    // Only now the data connection, and with it the bytes.
    asio::ip::tcp::socket data(client.context());
    data.connect({asio::ip::make_address("127.0.0.1"), p});
    asio::write(data, asio::buffer(std::string("planted")));
    data.close();
    client.read_reply();
    EXPECT_EQ(outside_before, snapshot(outside));
    EXPECT_FALSE(fs::exists(outside / "planted.txt"));
}

TEST_F(Protocol, NamesThatHideWhatTheyAreAreRefused) {
    start(RECEIVING);
    Client client(port());
    client.login();
    const std::pair<std::string, int> cases[] = {
        {"scan_\u202Efdp.exe", 553},            // shows as "scan_exe.pdf"
        {"a\u202Ab.pdf", 553}, {"a\u202Bb.pdf", 553}, {"a\u202Cb.pdf", 553}, {"a\u202Db.pdf", 553},
        {"a\u200Eb.pdf", 553}, {"a\u200Fb.pdf", 553}, {"a\u061Cb.pdf", 553},
        {"a\u2066b.pdf", 553}, {"a\u2067b.pdf", 553}, {"a\u2068b.pdf", 553}, {"a\u2069b.pdf", 553},
        {"a\x1B[2Jb.pdf", 553}, {"a\tb.pdf", 553}, {"a\u0085b.pdf", 553}, {"a\u009Bb.pdf", 553},
        {".ftp-upload-0123456789abcdef", 553},  // an upload's temporary name
        // Lines of their own in a log, and characters that show as nothing.
        {"a\u2028b.pdf", 553}, {"a\u2029b.pdf", 553}, {"a\u200Bb.pdf", 553}, {"a\uFEFFb.pdf", 553},
        {"a\u00ADb.pdf", 553}, {"a\u2060b.pdf", 553}, {"\u3164.pdf", 553}, {"a\u115Fb.pdf", 553},
        {"a\u1160b.pdf", 553}, {"a\uFFA0b.pdf", 553}, {"a\U000E0041b.pdf", 553},
        // Any type but the documents a device sends, in any case: what runs, acts when its
        // folder is opened, mounts or installs.
        {"invoice.pdf.exe", 553}, {"a.LNK", 553}, {"desktop.ini", 553}, {"sub/Desktop.INI", 553},
        {"a.url", 553}, {"a.scf", 553}, {"a.searchConnector-ms", 553}, {"a.library-ms", 553},
        {"a.js", 553}, {"a.ps1", 553}, {"a.hta", 553}, {"run.desktop", 553},
        {"a.chm", 553}, {"a.msc", 553}, {"a.application", 553}, {"a.appx", 553}, {"a.msix", 553},
        {"a.iso", 553}, {"a.img", 553}, {"a.vhd", 553}, {"a.theme", 553}, {"a.search-ms", 553},
        {"a.wsc", 553}, {"a.sct", 553}, {"a.psm1", 553}, {"a.xll", 553}, {"a.diagcab", 553},
        {"a.hlp", 553}, {"a.mht", 553}, {"a.sh", 553}, {"a.AppImage", 553}, {"a.deb", 553},
        {"a.flatpakref", 553}, {".directory", 553}, {"b.directory", 553}, {"scan.pdf.", 553},
        {"스캔 2024.01.05.pdf", 226}, {"\xBD\xBA\xC4\xB5.pdf", 226}, {"a\u2065b.pdf", 226}, {"...pdf", 226},
        {"a.jpeg", 226}, {"a.TIFF", 226}, {"a.png", 226}, {"a.xps", 226}, {"a.docx", 226}, {"a.txt", 226},
        {"a.JPG", 226}, {"a.jpe", 226}, {"a.tif", 226}, {"a.bmp", 226}, {"a.gif", 226}, {"a.oxps", 226},
        {"a.xlsx", 226}, {"a.pptx", 226}, {"a.csv", 226}, {"SCAN.PDF", 226},
        {"desktop.ini.pdf", 226}, {"exe", 226},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(code, client.upload("STOR " + name, "x").code) << name;
    EXPECT_EQ("...pdf 1\nSCAN.PDF 1\na.JPG 1\na.TIFF 1\na.bmp 1\na.csv 1\na.docx 1\na.gif 1\n"
              "a.jpe 1\na.jpeg 1\na.oxps 1\na.png 1\na.pptx 1\na.tif 1\na.txt 1\na.xlsx 1\na.xps 1\n"
              "a\u2065b.pdf 1\ndesktop.ini.pdf 1\nexe 1\n스캔 2024.01.05.pdf 1\n스캔.pdf 1\n",
              snapshot(home));
}

TEST_F(Protocol, EveryReceivedFileCarriesTheNetworksMarkWithItsPeer) {
    std::mutex mutex;
    std::vector<std::pair<fs::path, std::string>> marked;
    ftp::Options options;
    options.mark_from_network = [&](const fs::path& file, const std::string& mark) {
        std::lock_guard lock(mutex);
        marked.emplace_back(file, mark);
    };
    start(RECEIVING, options);
    ftp_test::write_file(home / "scan.pdf", "earlier");
    Client client(port(), "127.0.0.7");
    client.login();
    ASSERT_EQ(226, client.upload("STOR scan.pdf", "%PDF-1.4").code);
    ASSERT_EQ(553, client.upload("STOR a.exe", "MZ").code);
    std::lock_guard lock(mutex);
    ASSERT_EQ(1u, marked.size());
    EXPECT_EQ(fs::path("scan (1).pdf"), marked[0].first.filename());
    EXPECT_EQ(home.filename(), marked[0].first.parent_path().filename());
    EXPECT_EQ("[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=ftp://127.0.0.7/\r\n", marked[0].second);
}

TEST_F(Protocol, AScanWhoseNumberedNamesAreAllTakenStillEndsVisible) {
    ftp_test::write_file(home / "SCAN0001.pdf", "planted");
    for (unsigned n = 1; n <= 9999; ++n) ftp_test::write_file(home / ("SCAN0001 (" + std::to_string(n) + ").pdf"), "");
    start(RECEIVING);
    Client printer(port());
    printer.login();
    EXPECT_EQ(226, printer.upload("STOR SCAN0001.pdf", "%PDF-1.4 real").code);
    int visible = 0;
    for (const auto& entry : fs::directory_iterator(home)) {
        const std::string name = platform::path_to_utf8(entry.path().filename());
        EXPECT_FALSE(name.starts_with(".ftp-upload-")) << "left hidden: " << name;
        // "SCAN0001 (20270103-103012-417).pdf"
        if (name.size() == std::string("SCAN0001 (20270103-103012-417).pdf").size() && name.ends_with(").pdf")) {
            EXPECT_EQ("%PDF-1.4 real", read_file(entry.path()));
            ++visible;
        }
    }
    EXPECT_EQ(1, visible);
}

TEST_F(Protocol, NoUploadHoldsTheLoopWhateverTheFolderHoldsOfItsName) {
    // Named as the file system compares: on Windows "X (n).PDF" is "x (n).pdf".
    const std::string planted = WINDOWS ? "X" : "x", extension = WINDOWS ? ".PDF" : ".pdf";
    ftp_test::write_file(home / (planted + extension), "planted");
    for (unsigned n = 1; n <= 2000; ++n) ftp_test::write_file(home / (planted + " (" + std::to_string(n) + ")" + extension), "");
    start(RECEIVING);
    Client uploader(port(), "127.0.0.1");
    Client other(port(), "127.0.0.2");
    uploader.login();
    other.login();
    std::atomic<bool> done{false};
    std::chrono::steady_clock::duration slowest{};
    std::thread noops([&] {
        while (!done) {
            auto asked = std::chrono::steady_clock::now();
            if (other.command("NOOP").code != 200) break;
            slowest = std::max(slowest, std::chrono::steady_clock::now() - asked);
            std::this_thread::sleep_for(5ms);
        }
    });
    std::vector<int> codes;
    for (int i = 0; i < 5; ++i) codes.push_back(uploader.upload("STOR x.pdf", "%PDF-1.4").code);
    done = true;
    noops.join();
    EXPECT_EQ(std::vector<int>(5, 226), codes);
    EXPECT_TRUE(fs::exists(home / "x (2005).pdf"));
    EXPECT_LT(slowest, scaled(250ms)) << "another session waited "
                                      << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count() << " ms";
}

TEST_F(Protocol, DataConnectionsThatNeverComeOrStallAreGivenUp) {
    ftp::Options options;
    // Long enough that a loaded machine never stalls the test's own client this long.
    options.data_connect_timeout = 2s;
    options.data_stall_timeout = 2s;
    start(RECEIVING, options);
    Client client(port());
    client.login();
    // EPSV offered, but the client never connects.
    ASSERT_EQ(229, client.command("EPSV").code);
    ASSERT_EQ(150, client.command("STOR never.pdf").code);
    EXPECT_EQ(425, client.read_reply().code);
    // Connected, some bytes, then silence.
    auto data = client.open_passive();
    ASSERT_EQ(150, client.command("STOR stalled.pdf").code);
    asio::write(data, asio::buffer(std::string("first bytes")));
    EXPECT_EQ(426, client.read_reply().code);
    EXPECT_EQ("first bytes", read_file(home / "stalled.pdf.partial")) << "what arrived is kept";
    EXPECT_EQ(200, client.command("NOOP").code);
}

TEST_F(Protocol, AborEndsARunningUploadAndTheSessionGoesOn) {
    start(RECEIVING);
    Client client(port());
    client.login();
    auto data = client.open_passive();
    ASSERT_EQ(150, client.command("STOR aborted.pdf").code);
    asio::write(data, asio::buffer(std::string(100000, 'a')));
    EXPECT_EQ(426, client.send_raw("\xFF\xF4\xFF\xF2" "ABOR\r\n").code);  // Telnet IP and Synch first
    EXPECT_EQ(226, client.read_reply().code);
    EXPECT_EQ(225, client.command("ABOR").code) << "nothing left to abort";
    EXPECT_EQ(226, client.upload("STOR next.pdf", "next").code);
}

TEST_F(Protocol, IdleControlConnectionTimesOutWhateverChangesNothing) {
    ftp::Options options;
    options.idle_timeout = 1s;
    start(RECEIVING, options);
    Client quiet(port());
    quiet.login();
    Client chatty(port());
    chatty.login();
    // Commands that change nothing do not keep a session: it still ends at its idle limit.
    const char* idle_commands[] = {"NOOP", "PWD", "SYST", "TYPE I", "HELP", "FEAT", "STAT"};
    int answered = 0;
    EXPECT_TRUE(eventually(
        [&] {
            int code = chatty.command(idle_commands[answered++ % std::size(idle_commands)]).code;
            return code == 421 || code == 0;
        },
        20s, "the chatty session ends at its idle limit", 100ms));
    EXPECT_TRUE(chatty.closed_by_server()) << answered << " answered";
    EXPECT_EQ(421, quiet.read_reply().code);
    EXPECT_TRUE(quiet.closed_by_server());
}

TEST_F(Protocol, PassivePortClosesAfterItsWaitWhenNoTransferBegins) {
    ftp::Options options;
    options.data_connect_timeout = 500ms;
    start(RECEIVING, options);
    Client client(port());
    client.login();
    const std::uint16_t p = client.epsv_port();
    // Probed from another address, which the listener closes at once and so never takes
    // for the client's own data connection.
    auto listening = [&] {
        asio::ip::tcp::socket probe(client.context());
        probe.open(asio::ip::tcp::v4());
        probe.bind({asio::ip::make_address("127.0.0.2"), 0});
        std::error_code ec;
        probe.connect({asio::ip::make_address("127.0.0.1"), p}, ec);
        return !ec;
    };
    EXPECT_TRUE(eventually([&] { return !listening(); }, 20s, "the passive port closes after its wait", 100ms));
    EXPECT_EQ(200, client.command("NOOP").code);
    ASSERT_EQ(150, client.command("STOR late.pdf").code);
    EXPECT_EQ(425, client.read_reply().code);
    EXPECT_EQ(226, client.upload("STOR next.pdf", "next").code);
}

TEST_F(Protocol, TricklingUploadsOnEverySlotLetAnotherAddressIn) {
    ftp::Options options;
    options.min_transfer_window = 1s;
    start(RECEIVING, options);
    // Ten sessions from four addresses (3+3+3+1), each with an upload that moves a byte
    // now and then: enough against the stall limit, far too little against the minimum.
    struct Trickler {
        std::unique_ptr<Client> client;
        asio::ip::tcp::socket data;
    };
    std::vector<Trickler> tricklers;
    for (int i = 0; i < 10; ++i) {
        auto client = std::make_unique<Client>(port(), "127.0.0." + std::to_string(1 + i / 3));
        client->login();
        auto data = client->open_passive();
        ASSERT_EQ(150, client->command("STOR trickle" + std::to_string(i) + ".pdf").code);
        tricklers.push_back({std::move(client), std::move(data)});
    }
    std::atomic<bool> stop_trickling{false};
    std::thread trickle([&] {
        while (!stop_trickling) {
            for (auto& t : tricklers) {
                std::error_code ignored;
                asio::write(t.data, asio::buffer("x", 1), ignored);
            }
            std::this_thread::sleep_for(200ms);
        }
    });
    std::string greeting;
    int stored = 0;
    try {
        Client printer(port(), "127.0.0.5", scaled(60s));
        greeting = printer.greeting().text;
        if (printer.greeting().code == 220) {
            printer.login();
            stored = printer.upload("STOR scan.pdf", "%PDF-1.4 scan").code;
        }
    } catch (const std::exception& e) {
        greeting = e.what();
    }
    stop_trickling = true;
    trickle.join();
    EXPECT_EQ(226, stored) << greeting;
    EXPECT_EQ("%PDF-1.4 scan", read_file(home / "scan.pdf"));
    EXPECT_EQ(426, tricklers[0].client->read_reply().code) << "a trickle ends like a stalled upload";
    EXPECT_TRUE(fs::exists(home / "trickle0.pdf.partial"));
}

TEST_F(Protocol, LoginMustComeWithinItsLimitWhateverIsSentBefore) {
    ftp::Options options;
    options.login_timeout = 400ms;
    start(RECEIVING, options);
    Client idle(port());
    Client chatty(port());
    Client prompt(port());
    prompt.login();
    auto started = std::chrono::steady_clock::now();
    int answered = 0;
    while (std::chrono::steady_clock::now() - started < testing_support::scaled(1s)) {
        if (chatty.command("NOOP").code != 200) break;  // commands before login do not extend it
        ++answered;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LT(answered, 8);
    EXPECT_EQ(421, idle.read_reply().code);
    EXPECT_TRUE(idle.closed_by_server());
    EXPECT_TRUE(chatty.closed_by_server());
    EXPECT_EQ(200, prompt.command("NOOP").code) << "a logged-in session keeps the idle limit";
}

TEST_F(Protocol, UsersWithMoreRightsCanDoWhatTheirRightsSay) {
    ftp_test::write_file(home / "old.txt", "old\n");
    start(RECEIVING | Right::RETRIEVE | Right::APPEND | Right::REMOVE | Right::RENAME | Right::MAKE_DIRECTORY);
    Client client(port());
    client.login();
    client.command("TYPE I");
    const std::pair<std::string, int> steps[] = {
        {"MKD made", 257}, {"RNFR old.txt", 350}, {"RNTO made/new.txt", 250}, {"RMD made", 550},
        {"DELE made/new.txt", 250}, {"RMD made", 250}, {"MFMT 20200101000000 x", 550},
    };
    for (const auto& [line, code] : steps) EXPECT_EQ(code, client.command(line).code) << line;
    ASSERT_EQ(226, client.upload("STOR a.txt", "one").code);
    ASSERT_EQ(226, client.upload("APPE a.txt", "two").code);
    ftp_test::Reply final;
    EXPECT_EQ("onetwo", client.listing("RETR a.txt", &final));
    EXPECT_EQ(226, final.code);
    EXPECT_EQ("a.txt 6\n", snapshot(home));
}

TEST_F(Protocol, UsersWithMoreRightsCanDoItPastTheLongestPlainPath) {
    start(RECEIVING | Right::RETRIEVE | Right::APPEND | Right::REMOVE | Right::RENAME | Right::MAKE_DIRECTORY);
    Client client(port());
    client.login();
    client.command("TYPE I");
    const std::string deep(230, 'd');
    ASSERT_GT(platform::path_to_utf8(home / deep / "a.txt").size(), 260u);
    for (const auto& [line, code] : {std::pair<std::string, int>{"MKD " + deep, 257}, {"CWD " + deep, 250}}) {
        ASSERT_EQ(code, client.command(line).code) << line;
    }
    ASSERT_EQ(226, client.upload("STOR a.txt", "one").code);
    ASSERT_EQ(226, client.upload("APPE a.txt", "two").code);
    ftp_test::Reply final;
    EXPECT_EQ("onetwo", client.listing("RETR a.txt", &final));
    EXPECT_EQ(226, final.code);
    const std::pair<std::string, int> steps[] = {
        {"RNFR a.txt", 350}, {"RNTO b.txt", 250}, {"SIZE b.txt", 213}, {"DELE b.txt", 250},
        {"CWD ..", 250}, {"RMD " + deep, 250},
    };
    for (const auto& [line, code] : steps) EXPECT_EQ(code, client.command(line).code) << line;
    EXPECT_EQ("", client.listing("NLST"));
}

TEST_F(Protocol, CloseAllEndsServingAndThePortCanBeBoundAgainAtOnce) {
    start(RECEIVING);
    std::uint16_t p = port();
    for (int round = 0; round < 5; ++round) {
        Client client(p);
        client.login();
        auto started = std::chrono::steady_clock::now();
        stop();
        EXPECT_LT(std::chrono::steady_clock::now() - started, testing_support::scaled(1s)) << "round " << round;
        EXPECT_TRUE(client.closed_by_server()) << "round " << round;
        auto users = std::make_shared<ftp::UserTable>();
        users->add_anonymous(home, RECEIVING);
        server = std::make_shared<ftp::Server>("127.0.0.1", p, std::make_shared<ftp::ControlHandler>(users));
        loop = std::thread([s = server] { s->serve(100ms); });
    }
    Client last(p);
    EXPECT_EQ(220, last.greeting().code);
}

TEST(Server, TakenPortFailsAtOnceWithTheAddressAndTheReason) {
    auto users = std::make_shared<ftp::UserTable>();
    auto handler = std::make_shared<ftp::ControlHandler>(users);
    ftp::Server first("127.0.0.1", 0, handler);
    try {
        ftp::Server second("127.0.0.1", first.port(), handler);
        FAIL() << "a second server took the same port";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("127.0.0.1:" + std::to_string(first.port())))
            << e.what();
    }
    EXPECT_THROW(ftp::Server("not-an-address", 0, handler), std::runtime_error);
}

}  // namespace
