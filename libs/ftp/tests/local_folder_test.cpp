// The receive folder's write check: what is planted under its name changes nothing.
#include <gtest/gtest.h>

#include "ftp/local_folder.h"
#include "ftp_test_client.h"

namespace {

namespace fs = std::filesystem;

TEST(WriteCheck, APlantedFolderOrLinkOfItsNameNeitherStopsNorRedirectsIt) {
    ftp_test::TempFolder temp;
    const fs::path folder = temp.path() / "scans";
    fs::create_directories(folder / ".tavro-write-check");
    const std::string planted = ftp_test::snapshot(folder);
    EXPECT_TRUE(ftp::folder_takes_files(folder, ".tavro-write-check"));
    EXPECT_EQ(planted, ftp_test::snapshot(folder)) << "nothing left behind, the plant untouched";

    fs::remove(folder / ".tavro-write-check");
    std::error_code no_links;
    fs::create_symlink(temp.path() / "elsewhere", folder / ".tavro-write-check", no_links);
    if (no_links) GTEST_SKIP() << "this account cannot make symbolic links";
    EXPECT_TRUE(ftp::folder_takes_files(folder, ".tavro-write-check"));
    EXPECT_FALSE(fs::exists(temp.path() / "elsewhere")) << "the link was not followed";
}

TEST(WriteCheck, AFolderThatIsNotThereTakesNoFiles) {
    ftp_test::TempFolder temp;
    EXPECT_FALSE(ftp::folder_takes_files(temp.path() / "missing", ".tavro-write-check"));
}

}  // namespace
