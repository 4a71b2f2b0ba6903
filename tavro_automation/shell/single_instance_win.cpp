#include "single_instance.h"

#include <windows.h>

#include "platform/text.h"

bool claim_instance_lock(const std::string& lock_name) {
    // Kept for the life of the process and never closed: only the existence of the
    // name counts, and Windows removes it when the last holder ends.
    static HANDLE mutex = nullptr;
    HANDLE handle = CreateMutexW(nullptr, FALSE, platform::to_wide(lock_name).c_str());
    DWORD error = GetLastError();
    if (!mutex) mutex = handle;
    // Access denied: the mutex exists but was made by a process of higher rights (a Tavro
    // started "as administrator"), which this one may not open. That is a running instance too.
    return error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED;
}

void allow_foreground_activation() { AllowSetForegroundWindow(ASFW_ANY); }
