#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "installation_folder.h"
#include "testing/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using uninstaller::is_installation_folder;

class InstallationFolder : public testing::Test {
protected:
    void SetUp() override {
        install = root / "Program Files" / "Tavro";
        fs::create_directories(install);
        std::ofstream(install / "Tavro.exe") << "program";
        downloads = root / "Downloads";
        fs::create_directories(downloads);
        std::ofstream(downloads / "Tavro.exe") << "a copy the user keeps";
    }
    std::string text(const fs::path& p) { return p.string(); }

    testing_support::TemporaryFolder temporary{"tavro-guard-test"};
    const fs::path& root = temporary.path();
    fs::path install, downloads;
};

TEST_F(InstallationFolder, IsTheDefaultOrTheRecordedFolderInAnySpelling) {
    const fs::path other_default = root / "elsewhere" / "Tavro";
    std::wstring short_name(MAX_PATH, L'\0');
    short_name.resize(GetShortPathNameW(install.c_str(), short_name.data(), MAX_PATH));

    struct Case {
        const char* label;
        fs::path folder;
        std::optional<std::string> recorded;
        fs::path default_dir;
    };
    const Case cases[] = {
        {"the default folder", install, std::nullopt, install},
        {"the recorded folder", install, text(install), other_default},
        {"recorded with a final backslash", install, text(install) + "\\", other_default},
        {"recorded in other letter case", install, text(root) + "\\PROGRAM FILES\\tavro", other_default},
        {"started through the short name", fs::path(short_name), std::nullopt, install},
        {"started through a dotted path", install / ".." / "Tavro", std::nullopt, install},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(is_installation_folder(c.folder, c.recorded, c.default_dir)) << c.label;
    }
}

TEST_F(InstallationFolder, IsNotAnyOtherFolderNorOneWithoutTavro) {
    // A Downloads folder holding a Tavro.exe, recorded nowhere.
    EXPECT_FALSE(is_installation_folder(downloads, text(install), install));
    EXPECT_FALSE(is_installation_folder(downloads, std::nullopt, install));
    // The right folder, but Tavro.exe is not in it (not an installation, or a stale entry).
    fs::remove(install / "Tavro.exe");
    EXPECT_FALSE(is_installation_folder(install, text(install), install));
    // An empty recorded location matches nothing.
    std::ofstream(install / "Tavro.exe") << "program";
    EXPECT_FALSE(is_installation_folder(install, std::string(), root / "other"));
}

}  // namespace
