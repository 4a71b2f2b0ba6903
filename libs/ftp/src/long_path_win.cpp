#include <windows.h>

#include <string>

#include "long_path.h"

namespace ftp {

namespace {
constexpr std::wstring_view PREFIX = L"\\\\?\\";
constexpr std::wstring_view UNC_PREFIX = L"\\\\?\\UNC\\";
}  // namespace

std::filesystem::path long_path(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.starts_with(PREFIX)) return path;
    // The prefix turns off the system's own clean-up of "." , ".." and "/": done here.
    DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    DWORD got = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    if (got == 0 || got >= size) return path;
    full.resize(got);
    if (full.starts_with(L"\\\\")) return std::wstring(UNC_PREFIX) + full.substr(2);
    return std::wstring(PREFIX) + full;
}

std::filesystem::path short_form(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    if (given.starts_with(UNC_PREFIX)) return L"\\\\" + given.substr(UNC_PREFIX.size());
    if (given.starts_with(PREFIX)) return given.substr(PREFIX.size());
    return path;
}

}  // namespace ftp
