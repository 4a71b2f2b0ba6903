#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "folder.h"

namespace ftp {
namespace {

std::system_error failure(int error, const std::string& what) {
    return std::system_error(error, std::system_category(), what);
}

}  // namespace

Folder::Folder(const std::filesystem::path& home, const std::vector<std::string>& names) : where(home) {
    // The home itself is the program's own choice and may be reached through links.
    int fd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw failure(errno, "opening the folder " + where.string());
    for (const auto& name : names) {
        where /= name;
        // O_DIRECTORY refuses a FIFO or a device before opening it, so this never blocks.
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        ::close(fd);
        if (next < 0) throw failure(error, "opening the folder " + where.string());
        fd = next;
    }
    handles.push_back(fd);
}

Folder::~Folder() {
    for (auto fd : handles) ::close(static_cast<int>(fd));
}

Folder::Folder(Folder&& other) noexcept : where(std::move(other.where)), handles(std::move(other.handles)) {
    other.handles.clear();
}

Folder::Entry Folder::entry(const std::string& name) const {
    struct stat st {};
    if (::fstatat(static_cast<int>(handles.back()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Entry::NONE : Entry::OTHER;
    }
    return S_ISREG(st.st_mode) ? Entry::REGULAR_FILE : S_ISDIR(st.st_mode) ? Entry::FOLDER : Entry::OTHER;
}

void Folder::each_entry(const std::function<bool(const std::string&, Entry)>& seen) const {
    int fd = ::openat(static_cast<int>(handles.back()), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        int error = errno;
        if (fd >= 0) ::close(fd);
        throw failure(error, "reading the folder " + where.string());
    }
    std::unique_ptr<DIR, int (*)(DIR*)> held(dir, ::closedir);
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        Entry kind = e->d_type == DT_REG ? Entry::REGULAR_FILE : e->d_type == DT_DIR ? Entry::FOLDER
                   : e->d_type == DT_UNKNOWN ? entry(name) : Entry::OTHER;
        if (kind == Entry::NONE) continue;  // removed meanwhile
        if (!seen(name, kind)) return;
    }
}

std::filesystem::path Folder::now() const {
    // The kernel follows a renamed folder; a removed one ends in " (deleted)".
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(handles.back()), ec);
    if (ec || path.string().ends_with(" (deleted)")) return where;
    return path;
}

bool Folder::passing(const std::error_code&) { return false; }

File Folder::create(const std::string& name, bool) {
    // O_EXCL: never an object that is there already, a link, a FIFO or a device.
    int fd = ::openat(static_cast<int>(handles.back()), name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw failure(errno, "creating " + (where / name).string());
    // Held while it is written: another server that finds it knows it is no leftover.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return File(fd);
}

bool Folder::abandoned(const std::string& name) const {
    int fd = ::openat(static_cast<int>(handles.back()), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool result = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return result;
}

bool Folder::move(const std::string& from, const std::string& to) {
    int dir = static_cast<int>(handles.back());
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw failure(errno, "renaming to " + (where / to).string());
    // A file system without RENAME_NOREPLACE: a hard link never replaces either.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) != 0) {
        if (errno == EEXIST) return false;
        throw failure(errno, "renaming to " + (where / to).string());
    }
    ::unlinkat(dir, from.c_str(), 0);
    return true;
}

void Folder::remove(const std::string& name) noexcept {
    ::unlinkat(static_cast<int>(handles.back()), name.c_str(), 0);
}

}  // namespace ftp
