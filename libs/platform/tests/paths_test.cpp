#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "testing/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Paths, ReplacesAFileInOneStepAndLeavesNoTemporary) {
    testing_support::TemporaryFolder temporary("tavro-atomic-test");
    const fs::path& folder = temporary.path();
    auto file = folder / platform::utf8_to_path("설정.json");
    platform::replace_file_atomically(file, "first");
    platform::replace_file_atomically(file, "second\r\n");
    EXPECT_EQ("second\r\n", read_all(file));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder), fs::directory_iterator()));

    // A folder where the file should be: the replacement fails and the folder stays.
    auto blocked = folder / "blocked";
    fs::create_directories(blocked / "inner");
    try {
        platform::replace_file_atomically(blocked, "x");
        ADD_FAILURE() << "replacing a folder succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("blocked")) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(blocked / "inner"));
}

TEST(Paths, ProgramFolderHoldsTheTestProgram) {
    EXPECT_TRUE(fs::is_directory(platform::program_folder()));
    EXPECT_FALSE(platform::environment_variable("TAVRO_SURELY_UNSET_VARIABLE"));
}

}  // namespace
