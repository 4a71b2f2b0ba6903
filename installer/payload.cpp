#include "payload.h"

#include <windows.h>

#include <stdexcept>
#include <system_error>

#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/text.h"
#include "platform/unique_handle_win.h"

namespace installer {
namespace {

constexpr const char* PAYLOAD_FOLDER = "payload";

// Resource names of the embedded copies; the build writes the same names into the
// installer's resource script (installer/CMakeLists.txt).
struct EmbeddedFile {
    const char* file_name;
    const wchar_t* resource_name;
};
constexpr EmbeddedFile EMBEDDED_FILES[] = {
    {"Tavro.exe", L"PAYLOAD_TAVRO_EXE"},
    {"uninstall.exe", L"PAYLOAD_UNINSTALL_EXE"},
    {"tavro_icon.ico", L"PAYLOAD_TAVRO_ICON_ICO"},
};

const wchar_t* resource_name_of(const std::string& file_name) {
    for (const auto& file : EMBEDDED_FILES) {
        if (file_name == file.file_name) return file.resource_name;
    }
    return nullptr;
}

using FileHandle = platform::UniqueWinHandle;

void write_file(const std::filesystem::path& path, const void* data, DWORD size) {
    const auto fail = [&](const std::string& reason) {
        throw std::runtime_error("설치 파일을 임시 폴더에 풀 수 없습니다: " + platform::path_to_utf8(path) + ": " + reason);
    };
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) fail(platform::last_system_error_text());
    DWORD written = 0;
    if (size > 0 && (!WriteFile(file.get(), data, size, &written, nullptr) || written != size)) {
        fail(platform::last_system_error_text());
    }
}

// A new folder of our own under TEMP for the unpacked copies of this run. As SYSTEM
// (a silent install) TEMP is the system's temporary folder, where every user may make
// folders and links: a name already there is never used, nor removed (removing would
// follow a link planted under it), so nobody else's folder is unpacked into or emptied.
// One made here is ours: the users' right to add things holds for the temporary folder
// itself only, not inside the folders in it.
std::filesystem::path make_unpack_folder() {
    constexpr int NAMES_TRIED = 100;
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH) {
        throw std::runtime_error("임시 폴더를 찾을 수 없습니다: " + platform::last_system_error_text());
    }
    const std::string stem = "tavro-setup-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < NAMES_TRIED; ++attempt) {
        auto folder = std::filesystem::path(temp) / (stem + std::to_string(attempt));
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            if (!CreateDirectoryW((folder / PAYLOAD_FOLDER).c_str(), nullptr)) break;
            return folder;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("임시 폴더에 설치 파일을 풀 폴더를 만들 수 없습니다: " + platform::path_to_utf8(temp) + ": " +
                             platform::last_system_error_text());
}

}  // namespace

Payload::Payload() {
    auto beside = platform::program_folder();
    std::error_code error;
    from_embedded_copies = !std::filesystem::is_directory(beside / PAYLOAD_FOLDER, error);
    if (!from_embedded_copies) resource_directory = beside;
}

Payload::~Payload() {
    if (from_embedded_copies && !resource_directory.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(resource_directory, ignored);
    }
}

std::filesystem::path Payload::resource(const std::string& name) {
    if (!from_embedded_copies) return resource_directory / PAYLOAD_FOLDER / platform::utf8_to_path(name);

    if (resource_directory.empty()) resource_directory = make_unpack_folder();
    auto path = resource_directory / PAYLOAD_FOLDER / platform::utf8_to_path(name);
    if (std::filesystem::exists(path)) return path;

    const wchar_t* resource_name = resource_name_of(name);
    HRSRC found = resource_name ? FindResourceW(nullptr, resource_name, RT_RCDATA) : nullptr;
    if (!found) return path;  // not built in: the copy step reports the missing file
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) {
        throw std::runtime_error("'" + name + "' 설치 파일을 읽을 수 없습니다: " + platform::last_system_error_text());
    }
    write_file(path, data, SizeofResource(nullptr, found));
    return path;
}

}  // namespace installer
