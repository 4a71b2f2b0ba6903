#pragma once
// The GUI toolkit: its windows, its main loop, its timers, and the one way other threads
// reach the GUI thread (post).

#include <chrono>
#include <memory>

#include "gui/widgets.h"
#include "gui/window.h"

namespace gui {

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // The toolkit owns the window; the reference stays valid until the toolkit goes.
    virtual Window& create_window() = 0;

    // Runs the main loop on the calling thread (the GUI thread) until a window is destroyed.
    virtual void run() = 0;

    // Both may be called from any thread and never block; the call runs on the GUI thread
    // at the loop's next turn (post) or once the delay has passed (after). Calls made
    // before run() wait for it. Calls still pending when the loop ends are dropped.
    virtual void post(Callback call) = 0;
    virtual void after(std::chrono::milliseconds delay, Callback call) = 0;
};

// The platform's own toolkit: Win32 on Windows, GTK3 on Linux, its boxes' buttons named
// by labels. Throws std::runtime_error when there is no display to open.
std::unique_ptr<Toolkit> make_native_toolkit(ButtonLabels labels);

}  // namespace gui
