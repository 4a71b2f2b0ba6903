#include "install_layout.h"

#include "platform/paths.h"

namespace setup {

std::filesystem::path default_install_dir() {
    auto program_files = platform::environment_variable("PROGRAMFILES");
    if (!program_files || program_files->empty()) program_files = PROGRAM_FILES_FALLBACK;
    return platform::utf8_to_path(*program_files) / INSTALL_FOLDER_NAME;
}

}  // namespace setup
