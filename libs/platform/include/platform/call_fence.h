#pragma once
// The way other threads reach an object that may be destroyed while they run: each call
// through the fence runs under its lock, and none runs once close() has returned. The
// owner closes it first thing when it goes; the threads hold the fence by shared_ptr,
// never the owner alone.

#include <mutex>
#include <utility>

namespace platform {

class CallFence {
public:
    // Runs the call unless the fence is closed; false when it did not run. The call must
    // not block on anything that waits for the fence's owner, nor call close().
    template <class Call>
    bool run(Call&& call) {
        std::lock_guard hold(lock);
        if (closed) return false;
        std::forward<Call>(call)();
        return true;
    }

    // Waits for a call that runs now; none runs afterwards. Harmless when repeated.
    void close() {
        std::lock_guard hold(lock);
        closed = true;
    }

    // For calls that run on the thread that closes the fence (a posted call on the GUI
    // thread): there the answer cannot change under the caller, so no lock is held for
    // the call, which may then do anything the owner may.
    bool is_closed() const {
        std::lock_guard hold(lock);
        return closed;
    }

private:
    mutable std::mutex lock;
    bool closed = false;
};

}  // namespace platform
