#pragma once
// Makes the session bus reach the next AppIndicator late, as it does on a loaded
// machine: the indicator's own request for the bus (g_bus_get, which this test program
// takes over) is answered a while after the bus is ready, while everything else on the
// bus goes on at once. Only the next request coming from the AppIndicator library is
// held back; every other caller is served directly.

#include <chrono>

namespace late_session_bus {

void hold_back_next_indicator_request(std::chrono::milliseconds delay);

}  // namespace late_session_bus
