#include <windows.h>

#include "long_path.h"
#include "network_mark.h"

namespace ftp {
namespace {

// Whether the file's volume keeps named streams: NTFS and ReFS do, FAT does not, nor does
// Wine, which would make a file of the stream's name beside it instead.
bool keeps_streams(const std::wstring& file) {
    HANDLE handle = CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    DWORD flags = 0;
    BOOL got = GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0);
    CloseHandle(handle);
    return got && (flags & FILE_NAMED_STREAMS) != 0;
}

}  // namespace

bool writes_network_marks() { return true; }

void write_network_mark(const std::filesystem::path& file, const std::string& mark) {
    const std::wstring path = long_path(file).native();
    if (!keeps_streams(path)) return;
    const std::wstring stream = path + L":Zone.Identifier";
    HANDLE handle = CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(handle, mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr);
    CloseHandle(handle);
}

}  // namespace ftp
