#pragma once
// A small FTP client for tests, on Asio: sends exact lines (broken ones too) and reads
// replies, every wait with a deadline. Runs under Wine as well as on Linux.

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "testing/temporary_folder.h"

namespace ftp_test {

struct Reply {
    int code = 0;      // 0: the server closed the connection instead
    std::string text;  // every line of the reply, CRLF removed, joined by "\n"
};

class Client {
public:
    // Connects to 127.0.0.1:port from the given local address (127.0.0.x).
    explicit Client(std::uint16_t port, const std::string& from = "127.0.0.1",
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

    Reply greeting() const { return welcome; }
    // Sends the bytes as they are (add "\r\n" yourself) and reads one reply.
    Reply send_raw(const std::string& bytes);
    Reply command(const std::string& line) { return send_raw(line + "\r\n"); }
    Reply read_reply();
    // USER anonymous / PASS; throws when not 230.
    void login(const std::string& user = "anonymous", const std::string& password = "");

    // PASV + STOR/APPE/STOU of the bytes; returns the final reply (226 on success).
    Reply upload(const std::string& verb_and_name, const std::string& data);
    // PASV + a listing command; returns the data and the final reply code in `final`.
    std::string listing(const std::string& line, Reply* final = nullptr);

    // Whether the server has closed the control connection (EOF within the deadline).
    bool closed_by_server();

    // Opens a passive data connection and returns it (for tests that misbehave on it).
    // A receive buffer size, when given, is set before connecting: a small one keeps the
    // server's sending side full while the test does not read.
    asio::ip::tcp::socket open_passive(int receive_buffer = 0);
    // Sends EPSV and returns the port of its 229 reply; throws on any other reply.
    std::uint16_t epsv_port();

    asio::io_context& context() { return io; }
    // The control connection itself (for tests that break it).
    asio::ip::tcp::socket& control_socket() { return socket; }
    std::chrono::milliseconds timeout;

private:
    template <class Op>
    std::size_t wait(const char* what, Op op);

    asio::io_context io;
    asio::ip::tcp::socket socket;
    asio::streambuf input;
    Reply welcome;
};

// A port that the system picked for a listener of this process, closed again on return:
// only for tests whose subject is a port typed as text, which must be 1 to 65535 (the
// form, `receive --port` and the receiver's text refuse 0). Everywhere else give the
// server port 0 and read the port back.
std::uint16_t port_the_system_picked();

// Whether the port of 127.0.0.1 accepts connections right now.
bool port_accepts(std::uint16_t port);

// A fresh folder under the system's temporary folder, removed with its content; its path
// is canonical (no 8.3 names on Windows), as the server's paths are.
class TempFolder {
public:
    const std::filesystem::path& path() const { return folder; }
private:
    testing_support::TemporaryFolder temporary{"tavro-ftp-test"};
    std::filesystem::path folder = std::filesystem::canonical(temporary.path());
};

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& content);
// Names and sizes of everything under the folder, one "path size" line each, sorted.
std::string snapshot(const std::filesystem::path& folder);

}  // namespace ftp_test
