#pragma once
// Whether another process still runs, for telling a live browser profile from one that
// a killed process left behind. Twins: _posix / _win.

namespace browser::detail {

int current_process_id();

// True while a process of that id exists, also one of another user (which this process
// may not signal or open); false once it is gone.
bool process_is_running(int pid);

}  // namespace browser::detail
