#include "replaceable_file.h"

#include <windows.h>

#include <thread>

namespace installer {

void wait_until_replaceable(const std::filesystem::path& file, std::chrono::milliseconds limit) {
    constexpr auto POLL = std::chrono::milliseconds(100);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Opening for writing with no sharing fails while the program runs or is open.
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
            return;
        }
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        if (std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(POLL);
    }
}

}  // namespace installer
