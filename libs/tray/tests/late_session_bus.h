#pragma once
// Makes the session bus answer late, as it does on a loaded machine or at logon, for the
// callers a test names; everyone else on the bus is served at once. This test program
// takes over GIO's own functions for that.

#include <chrono>

namespace late_session_bus {

// The indicator's own request for the bus (g_bus_get) is answered a while after the bus
// is ready. Only the next request coming from the AppIndicator library is held back.
void hold_back_next_indicator_request(std::chrono::milliseconds delay);

// While one lives, every synchronous bus call made on the thread that made it
// (g_bus_get_sync, g_dbus_connection_call_sync) answers this much later, and is counted:
// what a GUI thread that waits for the bus would feel.
class SlowCallsOnThisThread {
public:
    explicit SlowCallsOnThisThread(std::chrono::milliseconds delay);
    ~SlowCallsOnThisThread();
    SlowCallsOnThisThread(const SlowCallsOnThisThread&) = delete;
    SlowCallsOnThisThread& operator=(const SlowCallsOnThisThread&) = delete;

    // How many calls waited so far.
    int calls() const;
};

}  // namespace late_session_bus
