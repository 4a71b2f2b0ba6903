#include "ftp_test_client.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/paths.h"
#include "testing/file_text.h"

namespace ftp_test {

using asio::ip::tcp;

template <class Op>
std::size_t Client::wait(const char* what, Op op) {
    io.restart();
    bool done = false;
    std::error_code error;
    std::size_t result = 0;
    op([&](std::error_code ec, std::size_t n) {
        done = true;
        error = ec;
        result = n;
    });
    io.run_for(timeout);
    if (!done) {
        socket.cancel();
        io.restart();
        io.run_for(std::chrono::seconds(1));
        throw std::runtime_error(std::string("test client: timed out waiting for ") + what);
    }
    if (error) throw std::system_error(error, std::string("test client: ") + what);
    return result;
}

Client::Client(std::uint16_t port, const std::string& from, std::chrono::milliseconds t)
    : timeout(t), socket(io) {
    socket.open(tcp::v4());
    socket.bind(tcp::endpoint(asio::ip::make_address(from), 0));
    tcp::endpoint server(asio::ip::make_address("127.0.0.1"), port);
    wait("the connection", [&](auto done) {
        socket.async_connect(server, [done](std::error_code ec) { done(ec, 0); });
    });
    welcome = read_reply();
}

Reply Client::read_reply() {
    Reply reply;
    for (;;) {
        std::size_t n = 0;
        try {
            n = wait("a reply line", [&](auto done) { asio::async_read_until(socket, input, "\r\n", done); });
        } catch (const std::system_error& e) {
            if (e.code() == asio::error::eof || e.code() == asio::error::connection_reset) return Reply{};
            throw;
        }
        std::string line(asio::buffers_begin(input.data()), asio::buffers_begin(input.data()) + n - 2);
        input.consume(n);
        if (!reply.text.empty()) reply.text += "\n";
        reply.text += line;
        // The last line of a reply is "ddd text"; multi-line replies start with "ddd-".
        bool coded = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                     std::isdigit(static_cast<unsigned char>(line[1])) &&
                     std::isdigit(static_cast<unsigned char>(line[2]));
        if (coded && (line.size() == 3 || line[3] == ' ')) {
            int code = std::stoi(line.substr(0, 3));
            if (reply.code == 0 || reply.code == code) {
                reply.code = code;
                return reply;
            }
        }
        if (coded && reply.code == 0 && line.size() > 3 && line[3] == '-') reply.code = std::stoi(line.substr(0, 3));
    }
}

Reply Client::send_raw(const std::string& bytes) {
    wait("sending a command", [&](auto done) { asio::async_write(socket, asio::buffer(bytes), done); });
    return read_reply();
}

void Client::login(const std::string& user, const std::string& password) {
    Reply r = command("USER " + user);
    if (r.code == 331) r = command("PASS " + password);
    if (r.code != 230) throw std::runtime_error("test client: login failed: " + r.text);
}

tcp::socket Client::open_passive(int receive_buffer) {
    Reply r = command("PASV");
    if (r.code != 227) throw std::runtime_error("test client: PASV failed: " + r.text);
    auto open = r.text.find('('), close = r.text.find(')');
    std::istringstream numbers(r.text.substr(open + 1, close - open - 1));
    int n[6];
    char comma;
    numbers >> n[0] >> comma >> n[1] >> comma >> n[2] >> comma >> n[3] >> comma >> n[4] >> comma >> n[5];
    std::string host = std::to_string(n[0]) + "." + std::to_string(n[1]) + "." + std::to_string(n[2]) + "." +
                       std::to_string(n[3]);
    tcp::socket data(io);
    auto local = socket.local_endpoint();
    data.open(tcp::v4());
    data.bind(tcp::endpoint(local.address(), 0));
    if (receive_buffer > 0) data.set_option(asio::socket_base::receive_buffer_size(receive_buffer));
    tcp::endpoint target(asio::ip::make_address(host), static_cast<std::uint16_t>(n[4] * 256 + n[5]));
    wait("the data connection", [&](auto done) {
        data.async_connect(target, [done](std::error_code ec) { done(ec, 0); });
    });
    return data;
}

std::uint16_t Client::epsv_port() {
    Reply r = command("EPSV");
    if (r.code != 229) throw std::runtime_error("test client: EPSV failed: " + r.text);
    return static_cast<std::uint16_t>(std::stoi(r.text.substr(r.text.find("|||") + 3)));
}

Reply Client::upload(const std::string& verb_and_name, const std::string& data) {
    tcp::socket channel = open_passive();
    Reply opening = command(verb_and_name);
    if (opening.code != 150) return opening;
    wait("sending the data", [&](auto done) { asio::async_write(channel, asio::buffer(data), done); });
    channel.shutdown(tcp::socket::shutdown_send);
    channel.close();
    return read_reply();
}

std::string Client::listing(const std::string& line, Reply* final) {
    tcp::socket channel = open_passive();
    Reply opening = command(line);
    if (opening.code != 150) {
        if (final) *final = opening;
        return {};
    }
    std::string data;
    asio::streambuf buffer;
    try {
        wait("the listing", [&](auto done) { asio::async_read(channel, buffer, done); });
    } catch (const std::system_error& e) {
        if (e.code() != asio::error::eof) throw;
    }
    data.assign(asio::buffers_begin(buffer.data()), asio::buffers_end(buffer.data()));
    Reply last = read_reply();
    if (final) *final = last;
    return data;
}

bool Client::closed_by_server() {
    try {
        char byte;
        wait("the server to close", [&](auto done) { socket.async_read_some(asio::buffer(&byte, 1), done); });
        return false;
    } catch (const std::system_error& e) {
        return e.code() == asio::error::eof || e.code() == asio::error::connection_reset ||
               e.code() == asio::error::connection_aborted;
    }
}

std::uint16_t port_the_system_picked() {
    asio::io_context io;
    tcp::acceptor listener(io, tcp::endpoint(asio::ip::address_v4::any(), 0));
    return listener.local_endpoint().port();
}

bool port_accepts(std::uint16_t port) {
    asio::io_context io;
    tcp::socket s(io);
    std::error_code ec;
    s.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
    return !ec;
}

std::string read_file(const std::filesystem::path& file) { return testing_support::file_text(file); }

void write_file(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

std::string snapshot(const std::filesystem::path& folder) {
    std::set<std::string> lines;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string line = platform::path_to_utf8(entry.path().lexically_relative(folder));
        std::replace(line.begin(), line.end(), '\\', '/');  // the same text on both systems
        if (entry.is_regular_file()) line += " " + std::to_string(entry.file_size());
        if (entry.is_directory()) line += "/";
        lines.insert(line);
    }
    std::string out;
    for (auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace ftp_test
