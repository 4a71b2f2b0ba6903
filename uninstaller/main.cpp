// The uninstaller: ends a running Tavro, removes the shortcuts, the firewall rule and
// the uninstall entry, and has its own folder removed once it has exited. The settings
// file and the receive folder with the scans stay. It asks nothing; with /S it shows
// nothing even when it fails, and writes a log.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "command_processor.h"
#include "install_layout.h"
#include "installation_folder.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "running_app.h"
#include "setup_program.h"
#include "shortcut_locations.h"
#include "system_program.h"
#include "uninstall_key.h"

namespace {

namespace fs = std::filesystem;
using platform::path_to_utf8;

constexpr setup::SetupProgram UNINSTALLER = {"uninstall.exe", "Tavro-uninstall.log", "Tavro 제거 실패", "제거가",
                                             "제거를 마쳤습니다"};
// Time for force-ended processes to let go of their files.
constexpr auto END_GRACE = std::chrono::seconds(1);

void uninstall(setup::SetupReport& report) {
    const fs::path install_dir = platform::program_folder();
    // Read before the uninstall entry, which records the install folder and the shortcuts,
    // is deleted.
    const bool remove_install_dir = uninstaller::is_installation_folder(
        install_dir, setup::recorded_value("InstallLocation"), setup::default_install_dir());
    const auto recorded_shortcuts = setup::recorded_shortcuts();

    report.step("Tavro 종료", [] { setup::end_running_app(); });
    std::this_thread::sleep_for(END_GRACE);

    report.step("바로가기 삭제", [&] {
        // All paths first: without APPDATA the step stops before deleting anything, rather
        // than delete a path relative to the working folder. The all-users set is a silent
        // install's; either kind may be there, and the recorded set may be another account's.
        const auto own = setup::own_shortcuts();
        const auto all_users = setup::all_users_shortcuts();
        std::vector<fs::path> links = {own.desktop, own.startup, all_users.desktop, all_users.startup};
        links.insert(links.end(), recorded_shortcuts.begin(), recorded_shortcuts.end());
        for (const auto& link : links) {
            if (setup::delete_shortcut_if_present(link)) report.note("지웠습니다: " + path_to_utf8(link));
        }
    });

    report.step("방화벽 규칙 삭제", [] {
        // netsh deletes every rule of the name (the port rule and the program rule, also
        // those of repeated installs); none is no error.
        auto result = platform::run_process(setup::system_program(setup::NETSH),
                                            {"advfirewall", "firewall", "delete", "rule",
                                             std::string("name=") + setup::FIREWALL_RULE_NAME});
        if (!result.started) throw std::runtime_error("netsh를 시작할 수 없습니다: " + result.failure);
    });

    report.step("제거 정보 삭제", [] { setup::delete_uninstall_key(); });

    if (!remove_install_dir) return;  // not an installation: leave the folder and its files alone
    report.step("설치 폴더 삭제", [&] {
        // The folder holds this very program, so cmd waits about a second (two pings one
        // second apart) for it to exit. cmd works from the parent folder, since a folder
        // that is some process's current folder cannot be removed. ping by its full path:
        // cmd looks for a bare name in that folder and along PATH first.
        std::string command = "\"";  // step by step: GCC 12 warns wrongly on "literal" + string
        command += setup::system_program(setup::PING);
        command += "\" 127.0.0.1 -n 2 > nul & rmdir /s /q \"";
        command += path_to_utf8(install_dir);
        command += '"';
        uninstaller::start_command_processor(command, install_dir.parent_path());
    });
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads: DLLs that system code loads by name later come from System32
    // only, never from the uninstaller's folder or the working folder.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return setup::run_setup_program(UNINSTALLER, uninstall);
}
