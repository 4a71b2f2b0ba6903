// The installer: one straight pass that copies Tavro under Program Files, makes the
// desktop and logon shortcuts, opens the FTP port in the firewall, registers the
// uninstaller with Windows, tells the user it is done and starts Tavro.
//
// With /S (deployment tools, nobody at the screen) it shows nothing, writes a log,
// makes the shortcuts for every user of the PC and does not start Tavro: the account
// that runs it (SYSTEM, an administrator) is not the one who will use it.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "desktop_path.h"
#include "desktop_shell_start.h"
#include "install_layout.h"
#include "payload.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "replaceable_file.h"
#include "running_app.h"
#include "setup_program.h"
#include "shortcut.h"
#include "shortcut_locations.h"
#include "system_program.h"
#include "tavro_version.h"
#include "uninstall_key.h"

namespace {

namespace fs = std::filesystem;
using platform::path_to_utf8;

constexpr setup::SetupProgram INSTALLER = {"installer.exe", "Tavro-install.log", "Tavro 설치 실패", "설치가",
                                           "설치를 마쳤습니다"};
constexpr const char* DONE_TITLE = "Tavro 설치 완료";
constexpr const char* DONE_TEXT = "설치가 완료되었습니다. 바탕화면 바로가기로 실행하세요.";
// How long a force-ended Tavro may take to let go of Tavro.exe before the copy is tried.
constexpr auto RELEASE_WAIT = std::chrono::seconds(5);

// Content, last-write time and attributes, replacing a file already there.
void copy_with_metadata(const fs::path& from, const fs::path& to) {
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
        throw std::runtime_error("'" + path_to_utf8(from) + "' 파일을 '" + path_to_utf8(to) +
                                 "' 위치에 복사할 수 없습니다: " + platform::last_system_error_text());
    }
}

// What the uninstall entry tells about the size: the installed files, in KB rounded up.
std::uint32_t installed_kilobytes(const std::vector<fs::path>& files) {
    std::uintmax_t bytes = 0;
    for (const auto& file : files) bytes += fs::file_size(file);
    return static_cast<std::uint32_t>((bytes + 1023) / 1024);
}

// The path in double quotes, as a command line takes a path with spaces. Built step by
// step: GCC 12 warns wrongly (-Wrestrict) on "literal" + string here.
std::string quoted(const std::string& path) {
    std::string text = "\"";
    text += path;
    text += '"';
    return text;
}

void install(setup::SetupReport& report) {
    installer::Payload payload;

    const fs::path install_dir = report.step("설치 폴더 만들기", [] {
        auto dir = setup::default_install_dir();
        std::error_code error;
        fs::create_directories(dir, error);
        if (error) throw std::runtime_error("'" + path_to_utf8(dir) + "' 폴더를 만들 수 없습니다: " + platform::system_error_text(error));
        return dir;
    });
    report.note("설치 폴더: " + path_to_utf8(install_dir));

    const fs::path app_path = install_dir / setup::APP_FILE_NAME;
    const fs::path uninstall_path = install_dir / setup::UNINSTALLER_FILE_NAME;
    const fs::path icon_path = install_dir / setup::ICON_FILE_NAME;

    report.step("Tavro 종료", [&] {
        // Tavro always runs once installed, and a running program's file cannot be
        // replaced: a reinstall or an upgrade would stop at the copy.
        setup::end_running_app();
        installer::wait_until_replaceable(app_path, RELEASE_WAIT);
    });

    report.step("프로그램 파일 복사", [&] {
        copy_with_metadata(payload.resource(setup::APP_FILE_NAME), app_path);
        copy_with_metadata(payload.resource(setup::UNINSTALLER_FILE_NAME), uninstall_path);
        copy_with_metadata(payload.resource(setup::ICON_FILE_NAME), icon_path);
    });

    // A silent install is for every user of the PC; an interactive one for the user at
    // the screen. Either removes the other's set first, so one set is left.
    setup::ShortcutLocations shortcuts;
    installer::ShortcutMaker maker = installer::ShortcutMaker::PowerShell;
    if (report.silent()) {
        shortcuts = report.step("모든 사용자 바로가기 폴더 찾기", [] { return setup::all_users_shortcuts(); });
        // Saved by the shell's link object: deployment tools run as SYSTEM, where policy
        // often confines PowerShell.
        maker = installer::ShortcutMaker::ShellLink;
    } else {
        const installer::DesktopPath desktop_folder =
            report.step("바탕화면 폴더 찾기", [] { return installer::desktop_path(); });
        shortcuts.desktop = desktop_folder.folder / setup::SHORTCUT_FILE_NAME;
        // Where policy blocks PowerShell, the shortcuts are made without it, so the install
        // still ends with its shortcuts and its uninstall entry.
        if (desktop_folder.powershell_failed) maker = installer::ShortcutMaker::ShellLink;
        shortcuts.startup = report.step("시작프로그램 폴더 찾기", [] { return setup::own_startup_shortcut(); });
    }

    report.step("다른 설치의 바로가기 삭제", [&] {
        // Before the new set is made, so that none of it can be taken for an old one: the
        // other kind's set, and the set the last install recorded, which may have been made
        // by another account (a user by hand, before the deployment ran as SYSTEM).
        const auto other = report.silent() ? setup::own_shortcuts() : setup::all_users_shortcuts();
        std::vector<fs::path> links = {other.desktop, other.startup};
        const auto recorded = setup::recorded_shortcuts();
        links.insert(links.end(), recorded.begin(), recorded.end());
        for (const auto& link : links) {
            if (setup::delete_shortcut_if_present(link)) report.note("지웠습니다: " + path_to_utf8(link));
        }
    });

    report.note("바로가기: " + path_to_utf8(shortcuts.desktop) + ", " + path_to_utf8(shortcuts.startup));
    report.step("바탕화면 바로가기 만들기", [&] { installer::shortcut(shortcuts.desktop, app_path, "", icon_path, maker); });
    report.step("시작프로그램 바로가기 만들기",
                [&] { installer::shortcut(shortcuts.startup, app_path, "--startup", icon_path, maker); });

    report.step("방화벽 규칙 추가", [&] {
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

    report.step("제거 정보 등록", [&] {
        // Quoted: Windows runs it as a command line, and unquoted a path with a space
        // would first try C:\Program.exe.
        const std::string uninstall_command = quoted(path_to_utf8(uninstall_path));
        setup::write_uninstall_key({
            {"DisplayName", "Tavro"},
            {"DisplayVersion", TAVRO_VERSION},
            {"Publisher", "Tavro"},
            {"InstallLocation", path_to_utf8(install_dir)},
            {"UninstallString", uninstall_command},
            {"DisplayIcon", path_to_utf8(app_path)},
            // What deployment tools run to remove the program silently.
            {"QuietUninstallString", uninstall_command + " /S"},
            {"EstimatedSize", installed_kilobytes({app_path, uninstall_path, icon_path})},
            // No change or repair program: the list of installed programs offers removal only.
            {"NoModify", std::uint32_t{1}},
            {"NoRepair", std::uint32_t{1}},
            {setup::DESKTOP_SHORTCUT_VALUE, path_to_utf8(shortcuts.desktop)},
            {setup::STARTUP_SHORTCUT_VALUE, path_to_utf8(shortcuts.startup)},
        });
    });

    report.information(DONE_TITLE, DONE_TEXT);

    if (report.silent()) {
        report.note("Tavro는 시작하지 않습니다: 사용자가 로그온하면 시작프로그램 바로가기로 시작됩니다.");
        return;
    }
    report.step("Tavro 시작", [&] {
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
    // Before anything loads: DLLs that system code loads by name later come from System32
    // only, never from the folder of the installer (a Downloads folder, where a planted
    // DLL would run with administrator rights) or the working folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return setup::run_setup_program(INSTALLER, install);
}
