#pragma once
// Windows: owners of a kernel handle, a find handle and a socket (unique_handle.h).
// Only Windows twins include this header.

#include <winsock2.h>
#include <windows.h>

#include "platform/unique_handle.h"

namespace platform {

// Windows' calls give back either NULL or INVALID_HANDLE_VALUE for "no handle" (which
// one depends on the call); neither is ever closed.
struct WinHandleTraits {
    using Value = HANDLE;
    static HANDLE invalid() noexcept { return nullptr; }
    static bool valid(HANDLE handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void close(HANDLE handle) noexcept { CloseHandle(handle); }
};
using UniqueWinHandle = UniqueHandle<WinHandleTraits>;

struct FindHandleTraits {
    using Value = HANDLE;
    static HANDLE invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool valid(HANDLE handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void close(HANDLE handle) noexcept { FindClose(handle); }
};
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;

struct SocketTraits {
    using Value = SOCKET;
    static SOCKET invalid() noexcept { return INVALID_SOCKET; }
    static bool valid(SOCKET socket) noexcept { return socket != INVALID_SOCKET; }
    static void close(SOCKET socket) noexcept { closesocket(socket); }
};
using UniqueSocket = UniqueHandle<SocketTraits>;

}  // namespace platform
