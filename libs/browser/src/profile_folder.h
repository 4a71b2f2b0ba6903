#pragma once

#include <filesystem>
#include <optional>

#include "platform/owner_lock.h"

namespace browser::detail {

// A fresh folder under the system's temporary folder for one browser's profile, holding
// at first only its owner file, which this process holds with an owner lock; removed by remove() or the destructor
// (retried a while, since the browser's helpers may still be letting go of files).
// Making one first removes the profiles there whose owner has gone: a process killed
// outright cannot remove its own.
class ProfileFolder {
public:
    ProfileFolder();
    ~ProfileFolder();
    ProfileFolder(const ProfileFolder&) = delete;
    ProfileFolder& operator=(const ProfileFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // True when the folder is gone.
    bool remove();
    // One pass of removal, without waiting for files that are still held: the most of it
    // can go while the browser's processes are still being torn down.
    void remove_what_is_free();

private:
    std::filesystem::path path_;
    std::optional<platform::OwnerLock> owner_;
};

}  // namespace browser::detail
