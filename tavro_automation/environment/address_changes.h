#pragma once
// Word that this PC's network addresses may have changed (a DHCP lease renewed, another
// network joined), so that what depends on them can be looked at again while the
// program runs.

#include <functional>
#include <memory>

// While it lives, the source calls its callback after changes of the PC's addresses or
// interfaces; no call comes once it is destroyed. One change may bring several calls.
class AddressChangeSource {
public:
    virtual ~AddressChangeSource() = default;
};

// The system's own source. Windows: the IP helper's interface and unicast-address
// notifications, calling on a thread of the system's. Linux: GLib's network monitor,
// calling on the default main loop (the GUI thread's). Empty when the system gives no
// such word; the program then notices changes only at its next start.
std::unique_ptr<AddressChangeSource> watch_address_changes(std::function<void()> on_change);
