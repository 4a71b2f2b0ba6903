#include "receiver/known_printers.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <system_error>
#include <thread>

namespace {

// The address as one connection's peer shows it: an IPv4 address mapped into IPv6 as
// the IPv4 address it is.
asio::ip::address plain(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

// "10.0.0.5" of "10.0.0.5:9100"; a text with more than one colon is kept whole (IPv6).
std::string without_port(const std::string& host) {
    const auto colon = host.find(':');
    if (colon == std::string::npos || host.find(':', colon + 1) != std::string::npos) return host;
    return host.substr(0, colon);
}

}  // namespace

void KnownPrinters::set(const std::vector<std::string>& hosts) {
    std::set<asio::ip::address> literal;
    std::vector<std::string> names;
    for (const auto& given : hosts) {
        const std::string host = without_port(given);
        if (host.empty()) continue;
        std::error_code not_an_address;
        auto address = asio::ip::make_address(host, not_an_address);
        if (not_an_address) names.push_back(host);
        else literal.insert(plain(address));
    }
    std::uint64_t current;
    {
        std::lock_guard hold(lock);
        addresses = std::move(literal);
        current = ++generation;
    }
    if (names.empty()) return;
    // The thread holds this object only, never the receiver that owns it. Without a
    // thread the names count for nothing, as unresolved ones do.
    try {
        std::thread([self = shared_from_this(), current, names = std::move(names)]() mutable {
            self->resolve(current, std::move(names));
        }).detach();
    } catch (const std::system_error&) {
    }
}

void KnownPrinters::resolve(std::uint64_t wanted, std::vector<std::string> names) {
    asio::io_context io;
    asio::ip::tcp::resolver resolver(io);
    std::set<asio::ip::address> found;
    for (const auto& name : names) {
        std::error_code unresolved;
        for (const auto& entry : resolver.resolve(name, "", unresolved)) found.insert(plain(entry.endpoint().address()));
    }
    std::lock_guard hold(lock);
    if (generation == wanted) addresses.insert(found.begin(), found.end());
}

bool KnownPrinters::contains(const asio::ip::address& peer) const {
    std::lock_guard hold(lock);
    return addresses.count(plain(peer)) > 0;
}
