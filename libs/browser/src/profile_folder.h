#pragma once

#include <filesystem>

namespace browser::detail {

// A fresh, empty folder under the system's temporary folder for one browser's profile;
// removed by remove() or the destructor (retried a while, since the browser's helpers
// may still be letting go of files).
class ProfileFolder {
public:
    ProfileFolder();
    ~ProfileFolder();
    ProfileFolder(const ProfileFolder&) = delete;
    ProfileFolder& operator=(const ProfileFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // True when the folder is gone.
    bool remove();

private:
    std::filesystem::path path_;
};

}  // namespace browser::detail
