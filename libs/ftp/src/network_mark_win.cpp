#include <windows.h>

#include "long_path.h"
#include "network_mark.h"

namespace ftp {

void write_network_mark(const std::filesystem::path& file, const std::string& mark) {
    const std::wstring stream = long_path(file).native() + L":Zone.Identifier";
    HANDLE handle = CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;  // FAT, some network shares, Wine: no streams
    DWORD written = 0;
    WriteFile(handle, mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr);
    CloseHandle(handle);
}

}  // namespace ftp
