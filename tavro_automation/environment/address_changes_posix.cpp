#include <gio/gio.h>

#include "environment/address_changes.h"

namespace {

// GNetworkMonitor tells of changes of the routes, which every address change brings.
class NetworkMonitorSource : public AddressChangeSource {
public:
    NetworkMonitorSource(GNetworkMonitor* monitor, std::function<void()> on_change)
        : monitor(G_NETWORK_MONITOR(g_object_ref(monitor))), on_change(std::move(on_change)) {
        handler = g_signal_connect(monitor, "network-changed", G_CALLBACK(&NetworkMonitorSource::changed), this);
    }
    ~NetworkMonitorSource() override {
        g_signal_handler_disconnect(monitor, handler);
        g_object_unref(monitor);
    }
    NetworkMonitorSource(const NetworkMonitorSource&) = delete;
    NetworkMonitorSource& operator=(const NetworkMonitorSource&) = delete;

private:
    static void changed(GNetworkMonitor*, gboolean, gpointer self) {
        static_cast<NetworkMonitorSource*>(self)->on_change();
    }
    GNetworkMonitor* monitor;
    std::function<void()> on_change;
    gulong handler = 0;
};

}  // namespace

std::unique_ptr<AddressChangeSource> watch_address_changes(std::function<void()> on_change) {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (!monitor) return poll_address_changes(std::move(on_change));
    return std::make_unique<NetworkMonitorSource>(monitor, std::move(on_change));
}
