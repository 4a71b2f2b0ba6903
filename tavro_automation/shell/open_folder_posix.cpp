#include "shell/open_folder.h"

#include <stdexcept>

#include "platform/process.h"

void open_folder_in_file_manager(const std::filesystem::path& folder) {
    try {
        platform::start_process("xdg-open", {folder.string()});
    } catch (const std::runtime_error&) {
        // No file manager to hand it to: the click does nothing.
    }
}
