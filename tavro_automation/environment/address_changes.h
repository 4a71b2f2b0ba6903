#pragma once
// Word that this PC's network addresses may have changed (a DHCP lease renewed, another
// network joined), so that what depends on them can be looked at again while the
// program runs.

#include <chrono>
#include <functional>
#include <memory>

// How often the polling stand-in looks: a moved PC is noticed within this and the
// check's own settling time.
inline constexpr std::chrono::milliseconds ADDRESS_POLL_INTERVAL{5000};

// While it lives, the source calls its callback after changes of the PC's addresses or
// interfaces; no call comes once it is destroyed. One change may bring several calls.
class AddressChangeSource {
public:
    virtual ~AddressChangeSource() = default;
};

// The system's own source. Windows: the IP helper's interface and unicast-address
// notifications, calling on a thread of the system's. Linux: GLib's network monitor,
// calling on the default main loop (the GUI thread's). Where the system gives no such
// word (Wine takes the calls and never calls back), poll_address_changes stands in.
std::unique_ptr<AddressChangeSource> watch_address_changes(std::function<void()> on_change);

// This PC's addresses (own_ipv4_addresses) compared every `interval` on a thread of the
// source's own, which calls on_change when they differ from the last look.
std::unique_ptr<AddressChangeSource> poll_address_changes(std::function<void()> on_change,
                                                          std::chrono::milliseconds interval = ADDRESS_POLL_INTERVAL);
