#include <windows.h>

#include "interrupt_wait.h"

namespace {

HANDLE interrupted_event() {
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI on_console_event(DWORD) {
    SetEvent(interrupted_event());
    return TRUE;  // handled: we stop on our own
}

}  // namespace

void block_interrupts() {
    interrupted_event();
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

void wait_for_interrupt() {
    WaitForSingleObject(interrupted_event(), INFINITE);
}
