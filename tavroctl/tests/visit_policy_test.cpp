// tavroctl visit on a PC whose company policy forbids driving Edge (Windows, here under
// Wine, with a stand-in Edge found through App Paths): Edge is not started, and the one
// error line names the policy and says who must allow it.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "platform/paths.h"
#include "platform/process.h"
#include "testing/temporary_folder.h"
#include "testing/time_scale.h"

namespace {

const wchar_t POLICIES[] = L"SOFTWARE\\Policies\\Microsoft\\Edge";
const wchar_t APP_PATH[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

TEST(TavroctlVisitPolicy, ForbiddingPolicyIsNamedAndEdgeIsNotStarted) {
    testing_support::TemporaryFolder temporary{"tavroctl-edge-policy"};
    const auto edge = temporary / L"msedge.exe";
    std::filesystem::copy_file(platform::utf8_to_path(BROWSER_STANDIN_PATH), edge);
    const auto marker = temporary / L"started";
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, APP_PATH, 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                                            nullptr));
    const std::wstring path = edge.wstring();
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, POLICIES, 0, nullptr, 0, KEY_WRITE, nullptr, &handle,
                                            nullptr));
    const DWORD forbidden = 2;
    RegSetValueExW(handle, L"DeveloperToolsAvailability", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forbidden),
                   sizeof forbidden);
    RegCloseKey(handle);
    _putenv_s("TAVRO_BROWSER", "");
    _putenv_s("TAVRO_STANDIN_STARTED", platform::path_to_utf8(marker).c_str());
    platform::ProcessOptions options;
    options.time_limit = testing_support::scaled(std::chrono::seconds(60));

    const auto result = platform::run_process(TAVROCTL_PATH,
                                              {"visit", "--operation", "추가", "--url", "http://127.0.0.1:9/",
                                               "--entry-name", "스캔PC", "--ftp-server", "127.0.0.1"},
                                              options);

    _putenv_s("TAVRO_STANDIN_STARTED", "");
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, POLICIES);
    RegDeleteKeyW(HKEY_CURRENT_USER, APP_PATH);
    EXPECT_EQ(1, result.exit_code) << result.output;
    EXPECT_EQ(0u, result.output.rfind("오류: 회사 정책(DeveloperToolsAvailability)이 Tavro가 Edge를 원격으로 조작하지 "
                                      "못하게 막고 있어 Edge를 시작하지 않았습니다. 이 PC의 관리자에게",
                                      0))
        << result.output;
    EXPECT_FALSE(std::filesystem::exists(marker)) << "Edge was started";
}

}  // namespace
#endif
