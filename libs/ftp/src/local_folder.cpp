#include "ftp/local_folder.h"

#include "file.h"
#include "local_files.h"
#include "platform/paths.h"

namespace ftp {

bool folder_takes_files(const std::filesystem::path& folder, const std::string& probe_name) {
    const auto probe = folder / platform::utf8_to_path(probe_name);
    try {
        File(probe, File::Mode::WRITE_TRUNCATE).close();
    } catch (const std::system_error&) {
        return false;
    }
    remove_entry(probe);
    return true;
}

}  // namespace ftp
