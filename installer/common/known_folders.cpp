#include "known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>
#include <string>

#include "platform/paths.h"

namespace setup {
namespace {

// The folder as the shell reports it; empty when it does not, or not as an absolute path.
std::filesystem::path shell_folder(const KNOWNFOLDERID& id) {
    PWSTR known = nullptr;
    HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &known);
    std::filesystem::path folder = SUCCEEDED(result) && known ? known : L"";
    CoTaskMemFree(known);
    return folder.is_absolute() ? folder : std::filesystem::path();
}

std::filesystem::path required_shell_folder(const KNOWNFOLDERID& id, const char* what) {
    auto folder = shell_folder(id);
    if (folder.empty()) throw std::runtime_error(std::string(what) + " 폴더를 알 수 없습니다: Windows가 알려 주지 않았습니다.");
    return folder;
}

}  // namespace

std::filesystem::path known_desktop_folder() {
    auto folder = shell_folder(FOLDERID_Desktop);
    if (!folder.empty()) return folder;

    auto profile = platform::environment_variable("USERPROFILE");
    if (!profile || profile->empty()) {
        throw std::runtime_error("바탕화면 폴더를 알 수 없습니다: Windows가 알려 주지 않았고 USERPROFILE도 설정되어 있지 않습니다.");
    }
    return platform::utf8_to_path(*profile) / "Desktop";
}

std::filesystem::path all_users_desktop_folder() {
    return required_shell_folder(FOLDERID_PublicDesktop, "모든 사용자의 바탕화면");
}

std::filesystem::path all_users_startup_folder() {
    return required_shell_folder(FOLDERID_CommonStartup, "모든 사용자의 시작프로그램");
}

}  // namespace setup
