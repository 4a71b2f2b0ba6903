// Windows: the report lies in the user's own profile, whose rights it inherits. A link
// or junction where a folder or file is to be is refused; files are created new only.
#include "automation/private_folder.h"

#include <windows.h>

#include <stdexcept>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace fs = std::filesystem;

struct PrivateFolder::Handle {};

namespace {

bool is_link(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void refuse_link(const fs::path& path) {
    if (is_link(path))
        throw std::runtime_error("a link stands where the report folder goes: " + platform::path_to_utf8(path));
}

}  // namespace

PrivateFolder::PrivateFolder() = default;
PrivateFolder::~PrivateFolder() = default;
PrivateFolder::PrivateFolder(PrivateFolder&&) noexcept = default;
PrivateFolder& PrivateFolder::operator=(PrivateFolder&&) noexcept = default;

PrivateFolder PrivateFolder::open_or_make(const fs::path& path) {
    std::error_code error;
    refuse_link(path);
    fs::create_directories(path, error);
    refuse_link(path);
    if (!fs::is_directory(path, error))
        throw std::runtime_error("cannot make " + platform::path_to_utf8(path) + (error ? ": " + platform::system_error_text(error) : ""));
    PrivateFolder folder;
    folder.path_ = path;
    return folder;
}

bool PrivateFolder::make_new_folder(const std::string& name, PrivateFolder& made) const {
    const fs::path path = path_ / platform::utf8_to_path(name);
    if (!CreateDirectoryW(path.c_str(), nullptr)) {
        if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
        throw std::runtime_error("cannot make " + platform::path_to_utf8(path));
    }
    refuse_link(path);
    made.path_ = path;
    return true;
}

void PrivateFolder::write_new_file(const std::string& name, const std::string& content) const {
    const fs::path path = path_ / platform::utf8_to_path(name);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + platform::path_to_utf8(path));
    DWORD written = 0;
    const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                    written == content.size();
    CloseHandle(file);
    if (!ok) throw std::runtime_error("cannot write " + platform::path_to_utf8(path));
}
