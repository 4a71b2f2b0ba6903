#include "testing/temporary_folder.h"

#include <atomic>
#include <random>
#include <system_error>

namespace testing_support {

namespace fs = std::filesystem;

fs::path unique_temporary_path(const std::string& prefix) {
    static const unsigned process_part = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    return fs::temp_directory_path() / (prefix + "-" + std::to_string(process_part) + "-" + std::to_string(counter++));
}

TemporaryFolder::TemporaryFolder(const std::string& prefix, std::size_t min_length)
    : folder(unique_temporary_path(prefix)) {
    const std::size_t length = folder.string().size();
    if (length < min_length) {
        std::string padding(min_length - length, 'x');
        padding.front() = '-';
        folder += padding;
    }
    fs::create_directories(folder);
}

TemporaryFolder::~TemporaryFolder() {
    if (tmpdir_set) restore_tmpdir();
    std::error_code ignored;  // a file a test left open (Windows) stays; the folder is unique anyway
    fs::remove_all(folder, ignored);
}

}  // namespace testing_support
