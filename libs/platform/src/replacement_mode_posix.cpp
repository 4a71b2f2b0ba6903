#include "replacement_mode.h"

#include <sys/stat.h>

namespace platform::detail {

void give_replacement_the_mode_of(const std::filesystem::path& file, const std::filesystem::path& replacement) {
    struct stat old_file {};
    if (::stat(file.c_str(), &old_file) == 0) ::chmod(replacement.c_str(), old_file.st_mode & 07777);
}

}  // namespace platform::detail
