// Company policies that take away the remote control Tavro drives Edge by: with one
// set, in the machine's or the user's part of the registry, Edge is not started and the
// failure names the policy; without, the same Edge (a stand-in found through App Paths)
// starts.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>

#include "browser/browser.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "testing/temporary_folder.h"

namespace {

const wchar_t POLICIES[] = L"SOFTWARE\\Policies\\Microsoft\\Edge";
const wchar_t APP_PATH[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";

void set_string(HKEY root, const wchar_t* key, const std::wstring& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr));
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
}

void set_dword(HKEY root, const wchar_t* name, DWORD value) {
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, POLICIES, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr));
    RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(handle);
}

struct PolicyCase {
    const char* name;
    HKEY root;
    const wchar_t* policy;  // nullptr: none set
    DWORD value;
    bool forbids;
    const wchar_t* user_policy = nullptr;  // set besides in the user's part, this value
    DWORD user_value = 0;
};

void PrintTo(const PolicyCase& c, std::ostream* out) { *out << c.name; }

class EdgePolicy : public testing::TestWithParam<PolicyCase> {
protected:
    void SetUp() override {
        _putenv_s("TAVRO_BROWSER", "");
        edge = temporary / L"msedge.exe";
        std::filesystem::copy_file(platform::program_folder() / "browser_standin.exe", edge);
        set_string(HKEY_CURRENT_USER, APP_PATH, edge.wstring());
        _putenv_s("TAVRO_STANDIN_STARTED", platform::path_to_utf8(marker).c_str());
    }
    void TearDown() override {
        _putenv_s("TAVRO_STANDIN_STARTED", "");
        RegDeleteKeyW(HKEY_CURRENT_USER, APP_PATH);
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyW(root, POLICIES);
    }
    testing_support::TemporaryFolder temporary{"tavro-edge-policy"};
    std::filesystem::path edge;
    std::filesystem::path marker = temporary / L"started";
};

TEST_P(EdgePolicy, ForbiddingPolicyKeepsEdgeFromStartingAndIsNamed) {
    const PolicyCase& c = GetParam();
    if (c.policy) set_dword(c.root, c.policy, c.value);
    if (c.user_policy) set_dword(HKEY_CURRENT_USER, c.user_policy, c.user_value);
    auto facility = browser::Facility::start();

    if (c.forbids) {
        try {
            facility.launch();
            ADD_FAILURE() << "Edge was started";
        } catch (const browser::BrowserForbiddenByPolicy& e) {
            EXPECT_EQ(platform::to_utf8(c.policy), e.policy());
            EXPECT_NE(std::string(e.what()).find(platform::to_utf8(c.policy)), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(marker)) << "Edge was started";
    } else {
        browser::Browser started = facility.launch();
        EXPECT_EQ("StandIn/1.0", started.version());
        EXPECT_TRUE(std::filesystem::exists(marker));
        started.close();
    }
    facility.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Registry, EdgePolicy,
    testing::Values(PolicyCase{"NoPolicy", HKEY_CURRENT_USER, nullptr, 0, false},
                    PolicyCase{"MachineForbidsRemoteDebugging", HKEY_LOCAL_MACHINE, L"RemoteDebuggingAllowed", 0, true},
                    PolicyCase{"UserForbidsRemoteDebugging", HKEY_CURRENT_USER, L"RemoteDebuggingAllowed", 0, true},
                    PolicyCase{"MachineAllowsRemoteDebugging", HKEY_LOCAL_MACHINE, L"RemoteDebuggingAllowed", 1, false},
                    PolicyCase{"MachineBlocksDeveloperTools", HKEY_LOCAL_MACHINE, L"DeveloperToolsAvailability", 2, true},
                    PolicyCase{"UserBlocksDeveloperTools", HKEY_CURRENT_USER, L"DeveloperToolsAvailability", 2, true},
                    PolicyCase{"UserAllowsDeveloperTools", HKEY_CURRENT_USER, L"DeveloperToolsAvailability", 1, false},
                    // The machine's policy holds over the user's, as Edge reads them.
                    PolicyCase{"MachineAllowsWhatTheUserForbids", HKEY_LOCAL_MACHINE, L"RemoteDebuggingAllowed", 1,
                               false, L"RemoteDebuggingAllowed", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
