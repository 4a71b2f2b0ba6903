// The installer: one straight pass that copies Tavro under Program Files, makes the
// desktop and logon shortcuts, opens the FTP port in the firewall, registers the
// uninstaller with Windows, tells the user it is done and starts Tavro.

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "desktop_path.h"
#include "install_layout.h"
#include "payload.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "setup_step.h"
#include "shortcut.h"
#include "uninstall_key.h"
#include "windows_error.h"

namespace {

namespace fs = std::filesystem;
using platform::path_to_utf8;

constexpr const char* FAILURE_TITLE = "Tavro 설치 실패";
constexpr const char* DONE_TITLE = "Tavro 설치 완료";
constexpr const char* DONE_TEXT = "설치가 완료되었습니다. 바탕화면 바로가기로 실행하세요.";

// Content, last-write time and attributes, replacing a file already there.
void copy_with_metadata(const fs::path& from, const fs::path& to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        throw std::runtime_error("'" + path_to_utf8(from) + "'을(를) '" + path_to_utf8(to) +
                                 "'(으)로 복사할 수 없습니다: " + setup::last_windows_error_text());
    }
}

void install() {
    installer::Payload payload;

    const fs::path install_dir = setup::run_step("설치 폴더 만들기", [] {
        auto dir = setup::default_install_dir();
        std::error_code error;
        fs::create_directories(dir, error);
        if (error) throw std::runtime_error("'" + path_to_utf8(dir) + "' 폴더를 만들 수 없습니다: " + error.message());
        return dir;
    });

    const fs::path app_path = install_dir / setup::APP_FILE_NAME;
    const fs::path uninstall_path = install_dir / setup::UNINSTALLER_FILE_NAME;
    const fs::path icon_path = install_dir / setup::ICON_FILE_NAME;

    setup::run_step("프로그램 파일 복사", [&] {
        copy_with_metadata(payload.resource(setup::APP_FILE_NAME), app_path);
        copy_with_metadata(payload.resource(setup::UNINSTALLER_FILE_NAME), uninstall_path);
        copy_with_metadata(payload.resource(setup::ICON_FILE_NAME), icon_path);
    });

    const fs::path desktop = setup::run_step("바탕화면 폴더 찾기", [] {
        return installer::desktop_path() / setup::SHORTCUT_FILE_NAME;
    });

    const fs::path startup = setup::run_step("시작프로그램 폴더 찾기", [] {
        auto app_data = platform::environment_variable("APPDATA");
        if (!app_data || app_data->empty()) throw std::runtime_error("APPDATA 환경 변수가 설정되어 있지 않습니다.");
        return platform::utf8_to_path(*app_data) / setup::STARTUP_FOLDER_IN_APPDATA / setup::SHORTCUT_FILE_NAME;
    });

    setup::run_step("바탕화면 바로가기 만들기", [&] { installer::shortcut(desktop, app_path, "", icon_path); });
    setup::run_step("시작프로그램 바로가기 만들기", [&] { installer::shortcut(startup, app_path, "--startup", icon_path); });

    setup::run_step("방화벽 규칙 추가", [] {
        // The outcome of netsh is not looked at: the program works without the rule on a
        // PC whose firewall is off, and a second install simply adds a second rule.
        auto result = platform::run_process("netsh", {"advfirewall", "firewall", "add", "rule",
                                                      std::string("name=") + setup::FIREWALL_RULE_NAME, "dir=in",
                                                      "action=allow", "protocol=TCP",
                                                      std::string("localport=") + setup::FIREWALL_PORT});
        if (!result.started) throw std::runtime_error("netsh를 시작할 수 없습니다: " + result.failure);
    });

    setup::run_step("제거 정보 등록", [&] {
        setup::write_uninstall_key({
            {"DisplayName", "Tavro"},
            {"DisplayVersion", "1.0.0"},
            {"Publisher", "Tavro"},
            {"InstallLocation", path_to_utf8(install_dir)},
            {"UninstallString", path_to_utf8(uninstall_path)},
            {"DisplayIcon", path_to_utf8(app_path)},
        });
    });

    setup::show_information_box(DONE_TITLE, DONE_TEXT);

    setup::run_step("Tavro 시작", [&] { platform::start_process(path_to_utf8(app_path), {}); });
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        install();
        return 0;
    } catch (const setup::StepFailed& failure) {
        setup::show_step_failure(FAILURE_TITLE, "설치가", failure);
    } catch (const std::exception& e) {
        setup::show_error_box(FAILURE_TITLE, std::string("설치가 중단되었습니다.\n\n") + e.what());
    }
    return 1;
}
