#pragma once
// A folder under the home, held open from the moment it is checked until the upload
// into it ends, so that what was checked is what gets written: every name on the way is
// opened without following a link (POSIX: openat with O_NOFOLLOW per name; Windows: no
// reparse point on the way, and each folder held without delete sharing, so that it
// cannot be renamed or swapped meanwhile).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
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

    enum class Entry { NONE, REGULAR_FILE, FOLDER, OTHER };
    // What the name in this folder is, links not followed (a link, a junction or any other
    // reparse point is OTHER).
    Entry entry(const std::string& name) const;

    // Every name in the folder with what it is (never NONE), in no order, in one pass;
    // stops when `seen` returns false. Throws std::system_error when the folder cannot be read.
    void each_entry(const std::function<bool(const std::string& name, Entry entry)>& seen) const;

    // Where the folder is now (it may have been renamed since it was opened; Windows
    // holds it so that it cannot be).
    std::filesystem::path now() const;

    // The path this object was opened by, for remembering things about the folder.
    const std::filesystem::path& path() const { return where; }

    // A new regular file that did not exist before, held by this process until it and
    // every duplicate of it are closed (see `abandoned`), and which this process may
    // rename while it holds it; `hidden` also marks it so where the system has such a
    // mark. Throws std::system_error (EEXIST when the name is taken).
    File create(const std::string& name, bool hidden);

    // Renames `from` to `to` in this folder, never replacing: false when `to` exists.
    // Throws std::system_error on other failures.
    bool move(const std::string& from, const std::string& to);

    // Whether a failure of `move` may pass if tried again soon: Windows refuses to rename
    // a file that another program (an antivirus scanner, for one) holds open without
    // delete sharing.
    static bool passing(const std::error_code& error);

    // Whether `name` is a regular file that nobody writes: no upload of any process holds
    // it (POSIX: the lock every upload takes on its file; Windows: its handle, which
    // shares no writing). Links, reparse points and folders never are.
    bool abandoned(const std::string& name) const;

    // Removes the file; a missing one is fine.
    void remove(const std::string& name) noexcept;

private:
    std::filesystem::path where;         // for the messages, and the Windows calls
    std::vector<std::intptr_t> handles;  // POSIX: the folder's descriptor; Windows: each folder on the way
};

}  // namespace ftp
