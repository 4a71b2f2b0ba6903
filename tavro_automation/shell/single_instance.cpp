#include "single_instance.h"

#include <charconv>
#include <chrono>
#include <system_error>

#include "loopback_socket.h"
#include "platform/paths.h"

bool signal_running_instance(const InstanceChannel& channel) {
    if (claim_instance_lock(channel.lock_name)) return false;
    // The running instance may only come to the front if this process, which the
    // user has just started and which may take the foreground, allows it.
    allow_foreground_activation();
    try {
        send_to_loopback(channel.port, "show", std::chrono::seconds(1));
    } catch (const SocketError&) {
        // Nobody listens, or too slowly: this start still ends, and nobody is told.
    }
    return true;
}

bool signal_running_instance() { return signal_running_instance(instance_channel()); }

InstanceChannel instance_channel() {
    // Tests run their own instances beside a user's real Tavro: TAVRO_ACTIVATION_PORT
    // moves the channel to another port and gives it a lock name of its own. Unset (as
    // on every user's machine) the channel is the fixed one.
    InstanceChannel channel;
    auto port_text = platform::environment_variable("TAVRO_ACTIVATION_PORT");
    if (!port_text) return channel;
    unsigned port = 0;
    auto [end, error] = std::from_chars(port_text->data(), port_text->data() + port_text->size(), port);
    if (error != std::errc() || end != port_text->data() + port_text->size() || port == 0 || port > 65535)
        return channel;
    channel.port = static_cast<std::uint16_t>(port);
    channel.lock_name += "_" + std::to_string(port);
    return channel;
}
