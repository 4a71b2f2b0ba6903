// The installer: one straight pass that copies Tavro under Program Files, makes the
// desktop and logon shortcuts, opens the FTP port in the firewall, registers the
// uninstaller with Windows, tells the user it is done and starts Tavro.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "desktop_path.h"
#include "desktop_shell_start.h"
#include "install_layout.h"
#include "payload.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "replaceable_file.h"
#include "running_app.h"
#include "setup_step.h"
#include "shortcut.h"
#include "system_program.h"
#include "uninstall_key.h"
#include "windows_error.h"

namespace {

namespace fs = std::filesystem;
using platform::path_to_utf8;

constexpr const char* FAILURE_TITLE = "Tavro 설치 실패";
constexpr const char* DONE_TITLE = "Tavro 설치 완료";
constexpr const char* DONE_TEXT = "설치가 완료되었습니다. 바탕화면 바로가기로 실행하세요.";
// How long a force-ended Tavro may take to let go of Tavro.exe before the copy is tried.
constexpr auto RELEASE_WAIT = std::chrono::seconds(5);

// Content, last-write time and attributes, replacing a file already there.
void copy_with_metadata(const fs::path& from, const fs::path& to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        throw std::runtime_error("'" + path_to_utf8(from) + "'을(를) '" + path_to_utf8(to) +
                                 "'(으)로 복사할 수 없습니다: " + setup::last_windows_error_text());
    }
}

// The path in double quotes, as a command line takes a path with spaces. Built step by
// step: GCC 12 warns wrongly (-Wrestrict) on "literal" + string here.
std::string quoted(const std::string& path) {
    std::string text = "\"";
    text += path;
    text += '"';
    return text;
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

    setup::run_step("Tavro 종료", [&] {
        // Tavro always runs once installed, and a running program's file cannot be
        // replaced: a reinstall or an upgrade would stop at the copy.
        setup::end_running_app();
        installer::wait_until_replaceable(app_path, RELEASE_WAIT);
    });

    setup::run_step("프로그램 파일 복사", [&] {
        copy_with_metadata(payload.resource(setup::APP_FILE_NAME), app_path);
        copy_with_metadata(payload.resource(setup::UNINSTALLER_FILE_NAME), uninstall_path);
        copy_with_metadata(payload.resource(setup::ICON_FILE_NAME), icon_path);
    });

    const installer::DesktopPath desktop_folder = setup::run_step("바탕화면 폴더 찾기", [] { return installer::desktop_path(); });
    const fs::path desktop = desktop_folder.folder / setup::SHORTCUT_FILE_NAME;
    // Where policy blocks PowerShell, the shortcuts are made without it, so the install
    // still ends with its shortcuts and its uninstall entry.
    const auto maker =
        desktop_folder.powershell_failed ? installer::ShortcutMaker::ShellLink : installer::ShortcutMaker::PowerShell;

    const fs::path startup = setup::run_step("시작프로그램 폴더 찾기", [] {
        auto app_data = platform::environment_variable("APPDATA");
        if (!app_data || app_data->empty()) throw std::runtime_error("APPDATA 환경 변수가 설정되어 있지 않습니다.");
        return platform::utf8_to_path(*app_data) / setup::STARTUP_FOLDER_IN_APPDATA / setup::SHORTCUT_FILE_NAME;
    });

    setup::run_step("바탕화면 바로가기 만들기", [&] { installer::shortcut(desktop, app_path, "", icon_path, maker); });
    setup::run_step("시작프로그램 바로가기 만들기",
                    [&] { installer::shortcut(startup, app_path, "--startup", icon_path, maker); });

    setup::run_step("방화벽 규칙 추가", [&] {
        // The outcome of netsh is not looked at: the program works without the rules on a
        // PC whose firewall is off, and a second install simply adds a second pair.
        const std::string netsh = setup::system_program(setup::NETSH);
        const std::string name = std::string("name=") + setup::FIREWALL_RULE_NAME;
        auto result = platform::run_process(netsh, {"advfirewall", "firewall", "add", "rule", name, "dir=in",
                                                    "action=allow", "protocol=TCP",
                                                    std::string("localport=") + setup::FIREWALL_PORT});
        if (!result.started) throw std::runtime_error("netsh를 시작할 수 없습니다: " + result.failure);
        // The firewall's FTP filter follows the control connection of FTP clients only, so
        // the passive data ports the receiver opens (and a port other than 21) need a rule
        // of their own: one on the program, under the same name, so that the uninstaller's
        // delete by name removes both.
        result = platform::run_process(netsh, {"advfirewall", "firewall", "add", "rule", name, "dir=in",
                                               "action=allow", "program=" + path_to_utf8(app_path), "protocol=TCP"});
        if (!result.started) throw std::runtime_error("netsh를 시작할 수 없습니다: " + result.failure);
    });

    setup::run_step("제거 정보 등록", [&] {
        setup::write_uninstall_key({
            {"DisplayName", "Tavro"},
            {"DisplayVersion", "1.0.0"},
            {"Publisher", "Tavro"},
            {"InstallLocation", path_to_utf8(install_dir)},
            // Quoted: Windows runs it as a command line, and unquoted a path with a space
            // would first try C:\Program.exe.
            {"UninstallString", quoted(path_to_utf8(uninstall_path))},
            {"DisplayIcon", path_to_utf8(app_path)},
        });
    });

    setup::show_information_box(DONE_TITLE, DONE_TEXT);

    setup::run_step("Tavro 시작", [&] {
        // The installer runs elevated; Tavro started as its child would be elevated too,
        // and a later start from the desktop shortcut could not reach it. The desktop
        // shell starts it at the user's own level; without a shell, it is started here.
        std::error_code no_folder;  // then the shell picks the folder
        const fs::path working_folder = fs::current_path(no_folder);
        if (!installer::start_through_desktop_shell(app_path, working_folder)) {
            platform::start_process(path_to_utf8(app_path), {});
        }
    });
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
