#include "line_output.h"

#include <mutex>

void print_line(std::FILE* file, const std::string& line) {
    static std::mutex mutex;
    const std::string whole = line + '\n';  // one write: the newline never comes apart from its line
    std::lock_guard lock(mutex);
    std::fwrite(whole.data(), 1, whole.size(), file);
    std::fflush(file);
}
