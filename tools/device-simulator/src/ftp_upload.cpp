#include "ftp_upload.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

#include "loopback_address.h"
#include "platform/unique_fd_posix.h"

namespace {

using Clock = std::chrono::steady_clock;

// Replies longer than this are not an FTP server's.
constexpr std::size_t MAX_REPLY_LINE = 4096;

using Socket = platform::UniqueFd;

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void wait_for(int fd, short events, Clock::time_point deadline, const std::string& what) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, remaining_ms(deadline));
        if (ready > 0) return;
        if (ready == 0) throw std::runtime_error(what + ": timed out");
        if (errno != EINTR) throw std::runtime_error(what + ": " + std::strerror(errno));
    }
}

std::unique_ptr<Socket> connect_to(const sockaddr_in& address, Clock::time_point deadline,
                                   const std::string& what) {
    auto socket = std::make_unique<Socket>(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket->get() < 0) throw std::runtime_error(what + ": " + std::strerror(errno));
    if (::connect(socket->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) throw std::runtime_error(what + ": " + std::strerror(errno));
        wait_for(socket->get(), POLLOUT, deadline, what);
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(socket->get(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) throw std::runtime_error(what + ": " + std::strerror(error));
    }
    return socket;
}

void send_all(int fd, std::string_view data, Clock::time_point deadline, const std::string& what) {
    while (!data.empty()) {
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            wait_for(fd, POLLOUT, deadline, what);
        } else {
            throw std::runtime_error(what + ": " + std::strerror(errno));
        }
    }
}

struct Reply {
    int code = 0;
    std::string text;  // the last line, without CR LF
};

// The control connection: commands out, (multi-line) replies in.
class ControlChannel {
public:
    ControlChannel(std::unique_ptr<Socket> socket, std::string server, Clock::time_point deadline)
        : control_socket(std::move(socket)), server(std::move(server)), deadline(deadline) {}

    Reply read_reply(const std::string& step) {
        std::string first = read_line(step);
        Reply reply{parse_code(first, step), first};
        if (first.size() > 3 && first[3] == '-') {  // multi-line: ends with "NNN "
            const std::string end = first.substr(0, 3) + " ";
            for (;;) {
                std::string line = read_line(step);
                if (line.rfind(end, 0) == 0) {
                    reply.text = line;
                    break;
                }
            }
        }
        return reply;
    }

    // Sends the command and reads its reply; `shown` is the command as error texts name it.
    Reply command(const std::string& line, const std::string& shown) {
        send_all(control_socket->get(), line + "\r\n", deadline, shown + " to " + server);
        return read_reply(shown);
    }

    Reply expect(const std::string& line, const std::string& shown, std::initializer_list<int> codes) {
        Reply reply = command(line, shown);
        for (int code : codes)
            if (reply.code == code) return reply;
        throw std::runtime_error(shown + " refused by " + server + ": " + reply.text);
    }

    private:
    std::string read_line(const std::string& step) {
        for (;;) {
            const auto end = buffer.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return line;
            }
            if (buffer.size() > MAX_REPLY_LINE)
                throw std::runtime_error(step + " at " + server + ": reply line too long");
            wait_for(control_socket->get(), POLLIN, deadline, step + " at " + server);
            char chunk[1024];
            const ssize_t got = ::recv(control_socket->get(), chunk, sizeof chunk, 0);
            if (got == 0) throw std::runtime_error(step + " at " + server + ": connection closed by server");
            if (got < 0 && errno != EAGAIN && errno != EINTR)
                throw std::runtime_error(step + " at " + server + ": " + std::strerror(errno));
            if (got > 0) buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    int parse_code(const std::string& line, const std::string& step) {
        int code = 0;
        if (line.size() < 3 || std::from_chars(line.data(), line.data() + 3, code).ec != std::errc{})
            throw std::runtime_error(step + " at " + server + ": not an FTP reply: " + line.substr(0, 80));
        return code;
    }

    std::unique_ptr<Socket> control_socket;
    std::string server;
    Clock::time_point deadline;
    std::string buffer;
};

std::uint16_t parse_port(const std::string& text) {
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (ec != std::errc{} || end != text.data() + text.size() || port == 0 || port > 65535)
        throw std::runtime_error("not a port number: \"" + text + "\"");
    return static_cast<std::uint16_t>(port);
}

// The data port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" reply. The host
// part is ignored: data goes to the control connection's peer, never elsewhere.
std::uint16_t passive_port(const std::string& reply) {
    const auto open = reply.find('(');
    const auto close = reply.find(')', open);
    if (open == std::string::npos || close == std::string::npos)
        throw std::runtime_error("PASV reply without an address: " + reply);
    int numbers[6] = {};
    std::size_t position = open + 1;
    for (int i = 0; i < 6; ++i) {
        const auto [end, ec] = std::from_chars(reply.data() + position, reply.data() + close, numbers[i]);
        if (ec != std::errc{} || numbers[i] < 0 || numbers[i] > 255)
            throw std::runtime_error("PASV reply not understood: " + reply);
        position = static_cast<std::size_t>(end - reply.data()) + 1;
    }
    return static_cast<std::uint16_t>(numbers[4] * 256 + numbers[5]);
}

}  // namespace

void ftp_upload(const FtpDestination& destination, const std::string& file_name,
                const std::string& content, std::chrono::milliseconds time_limit) {
    const auto deadline = Clock::now() + time_limit;
    const std::optional<in_addr> host = loopback_address(destination.server);
    if (!host)
        throw std::runtime_error("refusing to send a scan to \"" + destination.server +
                                 "\": this simulator sends to loopback addresses (127.0.0.0/8) only");
    const std::uint16_t port = parse_port(destination.port);
    const std::string server = destination.server + ":" + destination.port;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = *host;
    address.sin_port = htons(port);
    ControlChannel control(connect_to(address, deadline, "connecting to FTP server " + server), server, deadline);
    Reply greeting = control.read_reply("greeting");
    if (greeting.code != 220) throw std::runtime_error("FTP server " + server + " refused the connection: " + greeting.text);

    const std::string user = destination.user.empty() ? "anonymous" : destination.user;
    Reply login = control.expect("USER " + user, "USER " + user, {230, 331});
    if (login.code == 331)
        control.expect(destination.password.empty() ? "PASS" : "PASS " + destination.password, "PASS", {230, 202});
    control.expect("TYPE I", "TYPE I", {200});

    Reply passive = control.expect("PASV", "PASV", {227});
    sockaddr_in data_address = address;
    data_address.sin_port = htons(passive_port(passive.text));
    auto data = connect_to(data_address, deadline, "opening the data connection to " + server);

    control.expect("STOR " + file_name, "STOR " + file_name, {125, 150});
    send_all(data->get(), content, deadline, "sending " + file_name + " to " + server);
    ::shutdown(data->get(), SHUT_WR);
    data.reset();
    Reply stored = control.read_reply("STOR " + file_name);
    if (stored.code != 226 && stored.code != 250)
        throw std::runtime_error("STOR " + file_name + " failed at " + server + ": " + stored.text);
    try {
        control.command("QUIT", "QUIT");
    } catch (const std::exception&) {
        // The file is stored; a server that drops the line at QUIT changes nothing.
    }
}
