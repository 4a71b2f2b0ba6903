#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "listing.h"
#include "long_path.h"

namespace ftp {

namespace {

using namespace std::chrono;
namespace fs = std::filesystem;

struct Facts {
    DWORD attributes;
    FILETIME written;
    std::uintmax_t size;
};

std::uintmax_t size_of(DWORD high, DWORD low) { return (static_cast<std::uintmax_t>(high) << 32) | low; }

// A link or junction is followed: opening the path opens what it leads to.
std::optional<Facts> facts_through_handle(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    bool got = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!got) return std::nullopt;
    return Facts{info.dwFileAttributes, info.ftLastWriteTime, size_of(info.nFileSizeHigh, info.nFileSizeLow)};
}

std::optional<Facts> facts_of(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return facts_through_handle(path);
    return Facts{data.dwFileAttributes, data.ftLastWriteTime, size_of(data.nFileSizeHigh, data.nFileSizeLow)};
}

// As the C runtime has always shown them: read-only or not for everyone, and executable
// for folders and the program types it knows.
fs::perms permissions_of(const Facts& facts, const fs::path& path) {
    fs::perms p = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    if (!(facts.attributes & FILE_ATTRIBUTE_READONLY)) {
        p |= fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    }
    std::wstring extension = path.extension().native();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](wchar_t c) { return std::towlower(c); });
    bool program = extension == L".exe" || extension == L".bat" || extension == L".cmd" || extension == L".com";
    if ((facts.attributes & FILE_ATTRIBUTE_DIRECTORY) || program) {
        p |= fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    }
    return p;
}

system_clock::time_point system_time(FILETIME t) {
    // FILETIME counts 100 ns since 1601.
    constexpr long long FROM_1601_TO_1970 = 116444736000000000LL;
    auto ticks = static_cast<long long>(size_of(t.dwHighDateTime, t.dwLowDateTime)) - FROM_1601_TO_1970;
    return system_clock::time_point(floor<seconds>(duration<long long, std::ratio<1, 10'000'000>>(ticks)));
}

}  // namespace

std::optional<EntryInfo> read_entry(const fs::path& real, std::string name) {
    auto facts = facts_of(long_path(real).native());
    if (!facts) return std::nullopt;
    EntryInfo entry;
    entry.name = std::move(name);
    entry.is_directory = (facts->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.permissions = permissions_of(*facts, real);
    if (!entry.is_directory) entry.size = facts->size;
    entry.modified = system_time(facts->written);
    return entry;
}

}  // namespace ftp
