#pragma once
// A path in the temporary folder that no other test process picks at the same time, so
// that two runs of the suite side by side (two checkouts, say) never share a folder.

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

namespace testing_support {

inline std::filesystem::path unique_temporary_path(const std::string& prefix) {
    static const unsigned process_part = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    return std::filesystem::temp_directory_path() /
           (prefix + "-" + std::to_string(process_part) + "-" + std::to_string(counter++));
}

}  // namespace testing_support
