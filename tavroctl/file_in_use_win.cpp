#include <windows.h>

#include "file_in_use.h"

bool file_held_by_another_program(const std::filesystem::path& file) {
    // Replacing needs the right to delete the old file, which a holder that does not
    // share deletion withholds from everyone else.
    HANDLE handle = CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}
