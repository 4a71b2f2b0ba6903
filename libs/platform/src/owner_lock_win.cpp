#include "platform/owner_lock.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace platform {
namespace {

[[noreturn]] void fail(const std::filesystem::path& file, const char* step, DWORD error) {
    throw std::runtime_error(std::string(step) + " " + path_to_utf8(file) + ": " + system_error_text({static_cast<int>(error), std::system_category()}));
}

HANDLE held(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

std::optional<OwnerLock> OwnerLock::create(const std::filesystem::path& file) {
    // No sharing: the handle is the lock, from the moment the file exists. DELETE lets
    // the owner rename it while it holds it.
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return std::nullopt;
        fail(file, "create", error);
    }
    return OwnerLock(file, reinterpret_cast<std::intptr_t>(h));
}

void OwnerLock::write(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(held(handle_), bytes.data(), chunk, &written, nullptr)) fail(file_, "write", GetLastError());
        bytes.remove_prefix(written);
    }
}

void OwnerLock::flush_to_disk() {
    if (!FlushFileBuffers(held(handle_))) fail(file_, "flush", GetLastError());
}

// Through the held handle: closing it first would let a cleaner take the file meanwhile.
void OwnerLock::rename_to(const std::filesystem::path& target) {
    const std::wstring name = std::filesystem::absolute(target).wstring();
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), name.size() * sizeof(wchar_t));
    if (!SetFileInformationByHandle(held(handle_), FileRenameInfo, rename, static_cast<DWORD>(buffer.size())))
        fail(file_, "replace", GetLastError());
    file_ = target;
}

void OwnerLock::close_handle(std::intptr_t handle) { CloseHandle(held(handle)); }

// A file that opens without sharing has no owner left. Nobody takes such a file again
// (an owner only ever creates a new one), so it is removed once it is closed here.
bool remove_if_abandoned(const std::filesystem::path& file, const std::function<void()>& remove) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool plain = GetFileInformationByHandle(h, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                 !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    if (plain) remove();
    return plain;
}

}  // namespace platform
