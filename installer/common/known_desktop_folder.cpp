#include "known_desktop_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <stdexcept>

#include "platform/paths.h"

namespace setup {

std::filesystem::path known_desktop_folder() {
    PWSTR known = nullptr;
    HRESULT result = SHGetKnownFolderPath(FOLDERID_Desktop, KF_FLAG_DONT_VERIFY, nullptr, &known);
    std::filesystem::path folder = SUCCEEDED(result) && known ? known : L"";
    CoTaskMemFree(known);
    if (folder.is_absolute()) return folder;

    auto profile = platform::environment_variable("USERPROFILE");
    if (!profile || profile->empty()) {
        throw std::runtime_error("바탕화면 폴더를 알 수 없습니다: Windows가 알려 주지 않았고 USERPROFILE도 설정되어 있지 않습니다.");
    }
    return platform::utf8_to_path(*profile) / "Desktop";
}

}  // namespace setup
