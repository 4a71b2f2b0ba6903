// Listings on Linux: the exact lines of LIST, NLST and MLSD for plain entries, dot
// names, uploads still arriving, Korean names and symbolic links, and a big listing that is read from disk as
// the client takes it, while other sessions are served.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>

#include "platform/paths.h"
#include "server_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using ftp::Right;
using ftp_test::Client;

const ftp::Rights RECEIVING = Right::CHANGE_DIRECTORY | Right::LIST | Right::STORE;

class Listing : public ftp_test::ServerFixture {};

void set_time(const fs::path& p, sys_days day, seconds time_of_day) {
    auto when = sys_time<nanoseconds>(day) + time_of_day;
    fs::last_write_time(p, file_clock::from_sys(when));
}

TEST_F(Listing, LinesOfPlainEntriesDotAndKoreanNamesAndLinksWithoutUploadsArriving) {
    const fs::path korean = home / platform::utf8_to_path("스캔 001.pdf");
    ftp_test::write_file(korean, "12345");
    ftp_test::write_file(home / ".hidden.pdf", "abc");
    ftp_test::write_file(home / ".ftp-upload-1a2b.pdf", "arriving");  // an upload's name until it is whole
    fs::create_directory(home / "sub");
    fs::permissions(korean, fs::perms(0644));
    fs::permissions(home / ".hidden.pdf", fs::perms(0600));
    fs::permissions(home / "sub", fs::perms(0755));
    fs::create_symlink(platform::utf8_to_path("스캔 001.pdf"), home / "link-in.pdf");
    fs::create_directory_symlink("sub", home / "link-sub");
    fs::create_directory_symlink(outside, home / "out");  // leads out: hidden
    fs::create_symlink("nowhere", home / "dangling");     // leads nowhere: hidden
    set_time(korean, 2020y / 3 / 5, 14h + 7min + 30s);
    set_time(home / ".hidden.pdf", 2019y / 12 / 31, 23h + 59min);
    set_time(home / "sub", 2021y / 1 / 2, 3h + 4min + 5s);
    set_time(home, 2022y / 1 / 1, 0s);
    start(RECEIVING);
    Client client(port());
    client.login();

    const std::pair<std::string, std::string> cases[] = {
        {"LIST",
         "-rw-------   1 ftp      ftp                 3 Dec 31  2019 .hidden.pdf\r\n"
         "-rw-r--r--   1 ftp      ftp                 5 Mar 05  2020 link-in.pdf\r\n"
         "drwxr-xr-x   2 ftp      ftp                 0 Jan 02  2021 link-sub\r\n"
         "drwxr-xr-x   2 ftp      ftp                 0 Jan 02  2021 sub\r\n"
         "-rw-r--r--   1 ftp      ftp                 5 Mar 05  2020 스캔 001.pdf\r\n"},
        {"NLST", ".hidden.pdf\r\nlink-in.pdf\r\nlink-sub\r\nsub\r\n스캔 001.pdf\r\n"},
        {"MLSD",
         "type=cdir;modify=20220101000000;perm=cel; .\r\n"
         "type=file;size=3;modify=20191231235900;perm=w; .hidden.pdf\r\n"
         "type=file;size=5;modify=20200305140730;perm=w; link-in.pdf\r\n"
         "type=dir;modify=20210102030405;perm=cel; link-sub\r\n"
         "type=dir;modify=20210102030405;perm=cel; sub\r\n"
         "type=file;size=5;modify=20200305140730;perm=w; 스캔 001.pdf\r\n"},
        {"LIST -la 스캔 001.pdf", "-rw-r--r--   1 ftp      ftp                 5 Mar 05  2020 스캔 001.pdf\r\n"},
        {"NLST link-sub", ""},
        {"LIST out", ""},
    };
    for (const auto& [line, expected] : cases) {
        ftp_test::Reply final;
        EXPECT_EQ(expected, client.listing(line, &final)) << line;
        EXPECT_EQ(line == "LIST out" ? 550 : 226, final.code) << line;
    }
}

// What the kernel may buffer on the server's side of a connection at most.
std::size_t largest_send_buffer() {
    std::ifstream in("/proc/sys/net/ipv4/tcp_wmem");
    std::size_t low = 0, start = 0, high = 0;
    in >> low >> start >> high;
    return high ? high : 4 * 1024 * 1024;
}

TEST_F(Listing, BigFolderIsReadAsTheClientTakesItAndOtherSessionsAreServedMeanwhile) {
    // More lines than the kernel buffers between a client that does not read and us.
    std::string stem;
    for (int i = 0; i < 80; ++i) stem += "스";
    const std::size_t line_size = 56 + stem.size() + 6 + 2;
    const std::size_t count = (largest_send_buffer() + 2 * 1024 * 1024) / line_size;
    fs::create_directory(home / "big");
    auto name_of = [&](std::size_t i) {
        char number[24];
        std::snprintf(number, sizeof number, "-%05zu", i);
        return stem + number;
    };
    auto make_entry = [&](std::size_t i) {
        int fd = ::open((home / "big" / name_of(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    };
    for (std::size_t i = 0; i < count; ++i) make_entry(i);
    start(RECEIVING);
    timeval patience{10, 0};  // a listing that stalls fails the test instead of hanging it
    // LIST goes over the data connection, STAT over the control connection itself.
    for (bool over_control : {false, true}) {
        const std::string what = over_control ? "STAT big" : "LIST big";
        Client lister(port());
        lister.login();
        asio::ip::tcp::socket data(lister.context());
        asio::ip::tcp::socket& reader = over_control ? lister.control_socket() : data;
        if (over_control) {
            lister.control_socket().set_option(asio::socket_base::receive_buffer_size(4096));
            asio::write(lister.control_socket(), asio::buffer(what + "\r\n"));
        } else {
            data = lister.open_passive(4096);
            ASSERT_EQ(150, lister.command(what).code);
        }

        Client other(port());
        other.login();
        EXPECT_EQ(200, other.command("NOOP").code) << what;
        // The last entry goes while the listing is still on its way: not read yet, not listed.
        fs::remove(home / "big" / name_of(count - 1));

        ::setsockopt(reader.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        // A window that small would have the rest crawl in by the sender's persist timer.
        reader.set_option(asio::socket_base::receive_buffer_size(1024 * 1024));
        std::string text;
        std::error_code ec;
        char buffer[65536];
        const std::string status_end = "213 End of status\r\n";
        while (!ec && !(over_control && text.ends_with(status_end))) {
            text.append(buffer, reader.read_some(asio::buffer(buffer), ec));
        }
        if (over_control) {
            EXPECT_FALSE(ec) << what << ": " << ec.message();
            EXPECT_EQ(0u, text.rfind("213-Status of /big:\r\n", 0)) << what;
            EXPECT_EQ(200, lister.command("NOOP").code) << what << ": the session goes on";
        } else {
            EXPECT_EQ(asio::error::eof, ec);
            EXPECT_EQ(226, lister.read_reply().code);
        }
        const std::size_t status_lines = over_control ? 2 : 0;
        EXPECT_EQ(count - 1 + status_lines, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')))
            << what;
        EXPECT_NE(std::string::npos, text.find(" " + name_of(0) + "\r\n")) << what;
        EXPECT_EQ(std::string::npos, text.find(name_of(count - 1))) << what << ": the whole listing was read before it was sent";
        make_entry(count - 1);
    }
}

}  // namespace
