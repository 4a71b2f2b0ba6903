#include "setup_log.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace setup {
namespace {

constexpr char BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

std::string time_stamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    return text;
}

void write_all(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

SetupLog::SetupLog(const std::filesystem::path& path) {
    // The default folder is writable by every user, and the setup programs run elevated:
    // a link planted under the log's name would have them write wherever it points. So
    // the name is deleted (a link goes, not what it points at) and made anew, never
    // opened; one planted again in between makes the creation fail.
    DeleteFileW(path.c_str());
    file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("'" + platform::path_to_utf8(path) +
                                 "' 기록 파일을 만들 수 없습니다: " + platform::last_system_error_text());
    }
    write_all(file, BYTE_ORDER_MARK);
}

SetupLog::~SetupLog() { CloseHandle(file); }

void SetupLog::write_line(std::string_view text) {
    std::string line = time_stamp();
    bool after_break = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            after_break = true;
            continue;
        }
        if (after_break) line += ' ';
        after_break = false;
        line += c;
    }
    line += "\r\n";
    write_all(file, line);
}

std::filesystem::path default_log_folder() {
    wchar_t windows[MAX_PATH + 1];
    UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) {
        throw std::runtime_error(std::string("Windows 폴더를 찾을 수 없습니다: ") + platform::last_system_error_text());
    }
    return std::filesystem::path(windows) / L"Temp";
}

}  // namespace setup
