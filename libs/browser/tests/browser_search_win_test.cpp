// The Windows search reads the registry and the environment for real (Wine's, here).

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>

#include "browser_search.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "testing/temporary_folder.h"

using namespace browser::detail;

TEST(BrowserSearchWindows, AppPathsEntryOfTheUserIsFound) {
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
    testing_support::TemporaryFolder temporary("tavro-edge-test");
    const auto fake = temporary / L"msedge.exe";
    std::ofstream(fake) << "not a browser";
    HKEY handle = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                            &handle, nullptr));
    std::wstring value = L"\"" + fake.wstring() + L"\"";
    RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);

    BrowserSearch search = search_installed_browser("msedge");

    RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    ASSERT_TRUE(search.found.has_value()) << "tried " << search.tried.size() << " places";
    // Edge itself is not installed under Wine, so the user's entry is what is found.
    EXPECT_EQ(fake, *search.found);
}

TEST(BrowserSearchWindows, MissingEdgeNamesWhatWasTried) {
    auto local = platform::environment_variable("LOCALAPPDATA");
    ASSERT_TRUE(local.has_value());
    BrowserSearch search = search_installed_browser("msedge");
    if (search.found) GTEST_SKIP() << "Edge is installed here";
    std::string tried;
    for (const auto& t : search.tried) tried += t + "\n";
    EXPECT_NE(tried.find("App Paths\\msedge.exe"), std::string::npos) << tried;
    EXPECT_NE(tried.find(*local + "\\Microsoft\\Edge\\Application\\msedge.exe"), std::string::npos) << tried;
}
