#pragma once
// The printers the receiver knows: the installed ones and the remembered device in the
// window, every --device of `tavroctl receive`. When all slots are taken, a connection
// from one of them gets the slot of an unknown peer's session (ftp::Options::is_known_peer).

#include <asio/ip/address.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class KnownPrinters : public std::enable_shared_from_this<KnownPrinters> {
public:
    // Host names or IPv4 addresses, each perhaps with ":port" (a printer's port address);
    // empty texts are skipped. An address counts at once; a host name once the system's
    // resolver has answered, on a thread of its own (it may take seconds), and not at all
    // when it cannot be resolved. A later call replaces the whole list.
    void set(const std::vector<std::string>& hosts);

    // Any thread.
    bool contains(const asio::ip::address& peer) const;

private:
    void resolve(std::uint64_t generation, std::vector<std::string> names);

    mutable std::mutex lock;
    std::set<asio::ip::address> addresses;
    std::uint64_t generation = 0;  // of the latest set(), so a late answer to an older one is dropped
};
