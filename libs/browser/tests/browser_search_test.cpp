#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "browser/browser.h"
#include "browser_search.h"
#include "testing/temporary_folder.h"

using namespace browser::detail;

namespace {

EnvironmentLookup fake_environment(std::map<std::string, std::string> values) {
    return [values](const std::string& name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(BrowserSearch, WindowsLooksInAppPathsThenTheInstallFolders) {
    struct Case {
        const char* name;
        std::string channel;
        std::vector<std::string> registry;
        std::map<std::string, std::string> environment;
        std::vector<std::string> expected;
    };
    const std::map<std::string, std::string> usual = {{"ProgramFiles(x86)", "C:\\Program Files (x86)"},
                                                      {"ProgramFiles", "C:\\Program Files"},
                                                      {"LOCALAPPDATA", "C:\\Users\\김철수\\AppData\\Local\\"}};
    const std::vector<Case> cases = {
        {"edge, registered (quoted) and installed", "msedge",
         {"\"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe\""}, usual,
         {"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
          "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
          "C:\\Users\\김철수\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe"}},
        {"edge, no registry entry, no 32-bit folder", "msedge", {},
         {{"ProgramFiles", "D:\\Apps"}},
         {"D:\\Apps\\Microsoft\\Edge\\Application\\msedge.exe"}},
        {"chrome", "chrome", {}, {{"ProgramFiles", "C:\\Program Files"}},
         {"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"}},
        {"unknown channel: only what the registry says", "firefox", {"C:\\ff.exe"}, usual, {"C:\\ff.exe"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, windows_browser_candidates(c.channel, c.registry, fake_environment(c.environment)))
            << c.name;
    EXPECT_EQ("msedge.exe", windows_app_path_name("msedge"));
}

TEST(BrowserSearch, LinuxPrefersEdgeAndFallsBackToChromiumThenChrome) {
    auto names = posix_browser_names("msedge");
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ("microsoft-edge-stable", names[0]);
    EXPECT_EQ("microsoft-edge", names[1]);
    auto chromium = std::find(names.begin(), names.end(), "chromium");
    auto chrome = std::find(names.begin(), names.end(), "google-chrome");
    EXPECT_LT(chromium, chrome);
    EXPECT_EQ("chromium", posix_browser_names("chromium").front());
}

#ifndef _WIN32
TEST(BrowserSearch, PathSearchTakesOnlyExecutableFiles) {
    testing_support::TemporaryFolder temporary("tavro-search");
    const auto& folder = temporary.path();
    std::filesystem::create_directories(folder / "a");
    std::filesystem::create_directories(folder / "b");
    std::ofstream(folder / "a" / "chromium") << "not executable";
    std::ofstream(folder / "b" / "chromium") << "#!/bin/sh\n";
    std::filesystem::permissions(folder / "b" / "chromium", std::filesystem::perms::owner_all);
    std::string path = (folder / "missing").string() + ":" + (folder / "a").string() + ":" + (folder / "b").string();
    EXPECT_EQ(folder / "b" / "chromium", find_on_path("chromium", path).value_or(""));
    EXPECT_FALSE(find_on_path("msedge", path).has_value());
}
#endif

TEST(BrowserSearch, ExplicitPathThatIsMissingFailsNamingIt) {
    try {
        find_browser("msedge", "/nowhere/msedge-missing");
        FAIL() << "no error";
    } catch (const browser::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nowhere/msedge-missing"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("launch option"), std::string::npos) << e.what();
    }
}
