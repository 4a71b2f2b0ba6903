#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "folder_entries.h"

namespace ftp {

struct FolderEntries::Native {
    DIR* folder = nullptr;  // its descriptor is what every entry is read relative to
    std::string path;       // for error texts
    std::vector<std::string> names;
    bool complete = false;
    ~Native() {
        if (folder) closedir(folder);
    }
};

FolderEntries::FolderEntries(const std::filesystem::path& path) : native(std::make_unique<Native>()) {
    native->path = path.string();
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw std::system_error(errno, std::system_category(), "opening the folder " + native->path);
    native->folder = fdopendir(fd);
    if (!native->folder) {
        int e = errno;
        ::close(fd);
        throw std::system_error(e, std::system_category(), "opening the folder " + native->path);
    }
}

bool FolderEntries::read_names(std::size_t at_most) {
    for (std::size_t n = 0; !native->complete && n < at_most; ++n) {
        errno = 0;
        const dirent* entry = readdir(native->folder);
        if (!entry) {
            if (errno != 0) throw std::system_error(errno, std::system_category(), "reading the folder " + native->path);
            std::sort(native->names.begin(), native->names.end());
            native->complete = true;
            break;
        }
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") native->names.emplace_back(name);
    }
    return native->complete;
}

FolderEntries::~FolderEntries() = default;

std::size_t FolderEntries::size() const { return native->names.size(); }

const std::string& FolderEntries::name(std::size_t i) const { return native->names[i]; }

FolderEntries::Kind FolderEntries::read(std::size_t i, EntryInfo& info) const {
    struct stat st {};
    if (fstatat(dirfd(native->folder), native->names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::GONE;
    if (S_ISLNK(st.st_mode)) return Kind::LINK;
    using namespace std::chrono;
    info.name = native->names[i];
    info.is_directory = S_ISDIR(st.st_mode);
    info.size = S_ISREG(st.st_mode) ? static_cast<std::uintmax_t>(st.st_size) : 0;
    info.permissions = static_cast<std::filesystem::perms>(st.st_mode) & std::filesystem::perms::mask;
    info.modified = system_clock::time_point(
        duration_cast<system_clock::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
    return Kind::PLAIN;
}

}  // namespace ftp
