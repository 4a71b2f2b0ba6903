#pragma once
// The stand-ins record every call as one JSON array per line (program, then its
// arguments) in the file named by TAVRO_STAND_IN_LOG, so a test can compare calls whole.

#include <windows.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/text.h"

namespace stand_in {

inline std::vector<std::string> arguments(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::to_utf8(argv[i]));
    return args;
}

inline std::wstring environment(const wchar_t* name, bool* present = nullptr) {
    wchar_t buffer[32768];
    SetLastError(0);
    DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    bool found = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (present) *present = found;
    return n > 0 && n < 32768 ? std::wstring(buffer, n) : std::wstring();
}

inline void record(const std::string& program, const std::vector<std::string>& args) {
    std::wstring log = environment(L"TAVRO_STAND_IN_LOG");
    if (log.empty()) return;
    nlohmann::json line = nlohmann::json::array({program});
    for (const auto& a : args) line.push_back(a);
    std::string text = line.dump() + "\n";
    // Appends are atomic per write, so calls from several processes never interleave.
    HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

inline void write(DWORD which, const std::string& bytes) {
    DWORD written = 0;
    WriteFile(GetStdHandle(which), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace stand_in
