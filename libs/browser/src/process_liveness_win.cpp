#include "process_liveness.h"

#include <windows.h>

namespace browser::detail {

int current_process_id() { return static_cast<int>(GetCurrentProcessId()); }

bool process_is_running(int pid) {
    if (pid <= 0) return true;  // never a process that can have gone: treat as alive
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // No such process gives ERROR_INVALID_PARAMETER; any other refusal means it exists.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

}  // namespace browser::detail
