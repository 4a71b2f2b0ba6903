#pragma once
// Folders and paths in the temporary folder that no other test process picks at the
// same time, so that two runs of the suite side by side (two checkouts, say) never
// share one.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// A path that nothing else in this or another test process is given; nothing is made there.
std::filesystem::path unique_temporary_path(const std::string& prefix);

// A folder of the test's own, made at once and removed with all it holds when it goes.
class TemporaryFolder {
public:
    // min_length: the path is padded to at least this many characters (0: as short as it comes).
    explicit TemporaryFolder(const std::string& prefix = "tavro-test", std::size_t min_length = 0);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return folder / name; }

    // The process's temporary folder (TMPDIR; TMP on Windows) is this one until it goes,
    // then it is as before: what a child puts into its temporary folder can be seen here.
    void make_tmpdir();

private:
    void restore_tmpdir();

    std::filesystem::path folder;
    bool tmpdir_set = false;
    std::optional<std::string> previous_tmpdir;
};

}  // namespace testing_support
