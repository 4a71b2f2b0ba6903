#pragma once
// A folder under the home, held open from the moment it is checked until the upload
// into it ends, so that what was checked is what gets written: every name on the way is
// opened without following a link (POSIX: openat with O_NOFOLLOW per name; Windows: no
// reparse point on the way, and each folder held without delete sharing, so that it
// cannot be renamed or swapped meanwhile).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file.h"

namespace ftp {

class Folder {
public:
    // home/names[0]/.../names[n-1]. Throws std::system_error when a name on the way is
    // missing, a link, a junction or no folder.
    Folder(const std::filesystem::path& home, const std::vector<std::string>& names);
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&&) = delete;
    Folder(const Folder&) = delete;

    enum class Entry { NONE, REGULAR_FILE, OTHER };
    // What the name in this folder is, links not followed (a link is OTHER).
    Entry entry(const std::string& name) const;

    // A new regular file that did not exist before, held by this process until it is
    // closed (see `abandoned`); `hidden` also marks it so where the system has such a
    // mark. Throws std::system_error (EEXIST when the name is taken).
    File create(const std::string& name, bool hidden);

    // Renames `from` to `to` in this folder, never replacing: false when `to` exists.
    // The file must be closed (Windows). Throws std::system_error on other failures.
    bool move(const std::string& from, const std::string& to);

    // Whether the regular file `name` is written by nobody: no upload of any process holds
    // it (POSIX: the lock every upload takes on its file; Windows: always true, and a move
    // of a file that its upload holds open fails).
    bool abandoned(const std::string& name) const;

    // Removes the file; a missing one is fine.
    void remove(const std::string& name) noexcept;

private:
    std::filesystem::path where;         // for the messages, and the Windows calls
    std::vector<std::intptr_t> handles;  // POSIX: the folder's descriptor; Windows: each folder on the way
};

}  // namespace ftp
