// The uninstaller: ends a running Tavro, removes the shortcuts, the firewall rule and
// the uninstall entry, and has its own folder removed once it has exited. The settings
// file and the receive folder with the scans stay.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "command_processor.h"
#include "install_layout.h"
#include "installation_folder.h"
#include "known_desktop_folder.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "running_app.h"
#include "setup_step.h"
#include "system_program.h"
#include "uninstall_key.h"
#include "windows_error.h"

namespace {

namespace fs = std::filesystem;
using platform::path_to_utf8;

constexpr const char* FAILURE_TITLE = "Tavro 제거 실패";
// Time for force-ended processes to let go of their files.
constexpr auto END_GRACE = std::chrono::seconds(1);

// A shortcut that is not there is skipped; one that is there but stays is a failure.
void delete_if_present(const fs::path& file) {
    if (DeleteFileW(file.c_str())) return;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    throw std::runtime_error("'" + path_to_utf8(file) + "'을(를) 지울 수 없습니다: " + setup::windows_error_text(error));
}

void uninstall() {
    const fs::path install_dir = platform::program_folder();
    // Decided before the uninstall entry, which records the install folder, is deleted.
    const bool remove_install_dir =
        uninstaller::is_installation_folder(install_dir, setup::recorded_install_location(), setup::default_install_dir());

    setup::run_step("Tavro 종료", [] { setup::end_running_app(); });
    std::this_thread::sleep_for(END_GRACE);

    setup::run_step("바로가기 삭제", [&] {
        // Both paths first: without APPDATA the step stops before deleting anything, rather
        // than delete a path relative to the working folder.
        const fs::path desktop = setup::known_desktop_folder() / setup::SHORTCUT_FILE_NAME;
        auto app_data = platform::environment_variable("APPDATA");
        if (!app_data || app_data->empty()) throw std::runtime_error("APPDATA 환경 변수가 설정되어 있지 않습니다.");
        const fs::path startup =
            platform::utf8_to_path(*app_data) / setup::STARTUP_FOLDER_IN_APPDATA / setup::SHORTCUT_FILE_NAME;
        delete_if_present(desktop);
        delete_if_present(startup);
    });

    setup::run_step("방화벽 규칙 삭제", [] {
        // netsh deletes every rule of the name (the port rule and the program rule, also
        // those of repeated installs); none is no error.
        auto result = platform::run_process(setup::system_program(setup::NETSH),
                                            {"advfirewall", "firewall", "delete", "rule",
                                             std::string("name=") + setup::FIREWALL_RULE_NAME});
        if (!result.started) throw std::runtime_error("netsh를 시작할 수 없습니다: " + result.failure);
    });

    setup::run_step("제거 정보 삭제", [] { setup::delete_uninstall_key(); });

    if (!remove_install_dir) return;  // not an installation: leave the folder and its files alone
    setup::run_step("설치 폴더 삭제", [&] {
        // The folder holds this very program, so cmd waits about a second (two pings one
        // second apart) for it to exit. cmd works from the parent folder, since a folder
        // that is some process's current folder cannot be removed.
        std::string command = "ping 127.0.0.1 -n 2 > nul & rmdir /s /q \"" + path_to_utf8(install_dir) + "\"";
        uninstaller::start_command_processor(command, install_dir.parent_path());
    });
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    try {
        uninstall();
        return 0;
    } catch (const setup::StepFailed& failure) {
        setup::show_step_failure(FAILURE_TITLE, "제거가", failure);
    } catch (const std::exception& e) {
        setup::show_error_box(FAILURE_TITLE, std::string("제거가 중단되었습니다.\n\n") + e.what());
    }
    return 1;
}
