// The commands that set up and end data connections: PASV, EPSV, PORT, EPRT and ABOR.
#include <algorithm>
#include <array>

#include "platform/system_error.h"
#include "session.h"

namespace ftp {

using asio::ip::tcp;

void Session::set_passive(bool extended) {
    std::error_code ec;
    auto local = control.local_endpoint(ec);
    tcp::endpoint peer;
    if (!ec) peer = control.remote_endpoint(ec);
    if (ec) {
        reply(425, "Can't open passive connection.");
        return;
    }
    auto address = plain_address(local.address());
    if (!extended && !address.is_v4()) {
        reply(522, "Network protocol not supported, use EPSV.");
        return;
    }
    if (data) data->close();
    try {
        data = DataChannel::passive(io, address.is_v4() ? address : local.address(), peer.address(),
                                    handler->options().data_connect_timeout);
    } catch (const std::system_error& e) {
        reply(425, "Can't open passive connection: " + platform::system_error_text(e.code()));
        return;
    }
    unsigned port = data->port();
    if (extended) {
        reply(229, "Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
        return;
    }
    auto bytes = address.to_v4().to_bytes();
    reply(227, "Entering Passive Mode (" + std::to_string(bytes[0]) + "," + std::to_string(bytes[1]) + "," +
                   std::to_string(bytes[2]) + "," + std::to_string(bytes[3]) + "," + std::to_string(port / 256) +
                   "," + std::to_string(port % 256) + ").");
}

void Session::cmd_pasv(const std::string&) {
    if (epsv_only) {
        reply(501, "Only EPSV after EPSV ALL.");
        return;
    }
    set_passive(false);
}
void Session::cmd_epsv(const std::string& arg) {
    if (arg == "ALL" || arg == "all") {
        epsv_only = true;  // RFC 2428: from now on only EPSV sets up data connections
        reply(200, "EPSV ALL ok.");
        return;
    }
    set_passive(true);
}

void Session::set_active(const asio::ip::address& address, unsigned port) {
    if (epsv_only) {
        reply(501, "Only EPSV after EPSV ALL.");
        return;
    }
    std::error_code ec;
    auto peer = control.remote_endpoint(ec);
    tcp::endpoint local;
    if (!ec) local = control.local_endpoint(ec);
    // Only the client itself, and never a privileged port: no bouncing to third parties.
    if (ec || plain_address(address) != plain_address(peer.address()) || port < 1024 || port > 65535) {
        reply(500, "Illegal PORT command.");
        return;
    }
    if (data) data->close();
    data = DataChannel::active(io, local.address(),
                               tcp::endpoint(peer.address(), static_cast<std::uint16_t>(port)));
    reply(200, "PORT command successful. Consider using PASV.");
}

void Session::cmd_port(const std::string& arg) {
    std::array<unsigned, 6> n{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (at < arg.size() && arg[at] >= '0' && arg[at] <= '9' && digits < 3) {
            value = value * 10 + static_cast<unsigned>(arg[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || value > 255 || (i < 5 && (at >= arg.size() || arg[at] != ',')) ||
            (i == 5 && at != arg.size())) {
            reply(501, "Illegal PORT command.");
            return;
        }
        n[i] = value;
        ++at;
    }
    asio::ip::address_v4 address({static_cast<unsigned char>(n[0]), static_cast<unsigned char>(n[1]),
                                  static_cast<unsigned char>(n[2]), static_cast<unsigned char>(n[3])});
    set_active(address, n[4] * 256 + n[5]);
}

void Session::cmd_eprt(const std::string& arg) {
    // |1|132.235.1.2|6275|  (any printable delimiter)
    if (arg.size() < 7) {
        reply(501, "Illegal EPRT command.");
        return;
    }
    char d = arg[0];
    std::size_t a = arg.find(d, 1), b = a == std::string::npos ? a : arg.find(d, a + 1),
                c = b == std::string::npos ? b : arg.find(d, b + 1);
    if (c == std::string::npos || c + 1 != arg.size()) {
        reply(501, "Illegal EPRT command.");
        return;
    }
    std::string protocol = arg.substr(1, a - 1), host = arg.substr(a + 1, b - a - 1), port = arg.substr(b + 1, c - b - 1);
    if (protocol != "1" && protocol != "2") {
        reply(522, "Network protocol not supported, use (1,2)");
        return;
    }
    std::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    bool digits = !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char ch) {
        return ch >= '0' && ch <= '9';
    });
    if (ec || !digits || (protocol == "1") != address.is_v4()) {
        reply(501, "Illegal EPRT command.");
        return;
    }
    set_active(address, static_cast<unsigned>(std::stoul(port)));
}

void Session::cmd_abor(const std::string&) {
    if (!busy) {
        if (data) data->close();
        data.reset();
        reply(225, "No transfer to abort.");
        return;
    }
    aborting = true;
    if (transfer) {
        auto t = transfer;
        t->abort();  // replies 426
    } else if (connecting) {
        auto c = connecting;
        c->close();  // replies 426 through the waiting transfer
    }
    reply(226, "ABOR successful.");
    transfer_finished();
}

}  // namespace ftp
