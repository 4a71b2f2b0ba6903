#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "environment/address_changes.h"

namespace {

// Both notifications: an address may change on an interface that stays, and an
// interface may come or go with its addresses. Their callbacks come on a thread of the
// system's; cancelling waits for a callback that runs, so none comes after the destructor.
class IpHelperSource : public AddressChangeSource {
public:
    explicit IpHelperSource(std::function<void()> on_change) : on_change(std::move(on_change)) {}
    ~IpHelperSource() override {
        if (address_handle) CancelMibChangeNotify2(address_handle);
        if (interface_handle) CancelMibChangeNotify2(interface_handle);
    }
    IpHelperSource(const IpHelperSource&) = delete;
    IpHelperSource& operator=(const IpHelperSource&) = delete;

    // A registration counts only with its handle: Wine answers success with none, and
    // never calls back.
    bool start() {
        if (NotifyUnicastIpAddressChange(AF_INET, &IpHelperSource::address_changed, this, FALSE, &address_handle) !=
            NO_ERROR)
            address_handle = nullptr;
        if (NotifyIpInterfaceChange(AF_INET, &IpHelperSource::interface_changed, this, FALSE, &interface_handle) !=
            NO_ERROR)
            interface_handle = nullptr;
        return address_handle || interface_handle;
    }

private:
    static VOID NETIOAPI_API_ address_changed(PVOID self, PMIB_UNICASTIPADDRESS_ROW, MIB_NOTIFICATION_TYPE) {
        static_cast<IpHelperSource*>(self)->on_change();
    }
    static VOID NETIOAPI_API_ interface_changed(PVOID self, PMIB_IPINTERFACE_ROW, MIB_NOTIFICATION_TYPE) {
        static_cast<IpHelperSource*>(self)->on_change();
    }
    std::function<void()> on_change;
    HANDLE address_handle = nullptr;
    HANDLE interface_handle = nullptr;
};

}  // namespace

std::unique_ptr<AddressChangeSource> watch_address_changes(std::function<void()> on_change) {
    auto source = std::make_unique<IpHelperSource>(on_change);
    if (!source->start()) return poll_address_changes(std::move(on_change));
    return source;
}
