#include "ftp/local_folder.h"

#include <random>

#include "folder.h"

namespace ftp {

bool folder_takes_files(const std::filesystem::path& folder, const std::string& probe_name) {
    // A name of this start's own, made new (never through a link, never over anything) and
    // removed at once: nothing planted under the probe's name can stop or redirect it.
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    static constexpr char HEX[] = "0123456789abcdef";
    std::string name = probe_name + "-";
    for (std::uint64_t bits = random(), i = 0; i < 16; ++i, bits >>= 4) name += HEX[bits & 15];
    try {
        Folder opened(folder, {});
        opened.create(name, true).close();
        opened.remove(name);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace ftp
