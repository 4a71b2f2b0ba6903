#include "single_instance.h"

#include <chrono>

#include "loopback_socket.h"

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

bool signal_running_instance() { return signal_running_instance(InstanceChannel{}); }

