#include "testing/file_text.h"

#include <exception>
#include <fstream>
#include <iterator>

namespace testing_support {

std::string file_text(const std::filesystem::path& file) {
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return {};
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};  // a file that went away while it was read
    }
}

}  // namespace testing_support
