#pragma once
// What a process leaves behind when it is killed (a temporary file, a scratch folder)
// is told from what a living process still uses by a lock on a file that the owner
// holds for as long as it lives: the system lets go of it when the process ends,
// however it ends. Child processes do not inherit it.
// POSIX: flock on the file itself. Windows: the file is held open without sharing, so
// while its owner lives nobody else can open, rename or delete it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace platform {

class OwnerLock {
public:
    // Creates `file` (new, private to this user) and holds it. Nullopt when the name is
    // taken, also when a cleaner took the new file for an abandoned one before it was
    // held: choose another name. Throws std::runtime_error ("create PATH: reason") otherwise.
    static std::optional<OwnerLock> create(const std::filesystem::path& file);

    OwnerLock(OwnerLock&& other) noexcept;
    OwnerLock& operator=(OwnerLock&& other) noexcept;
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;
    ~OwnerLock();

    const std::filesystem::path& path() const { return file_; }

    // The held file's content, for a file that is written while it is held. Each throws
    // std::runtime_error as "STEP PATH: reason" (steps: write, flush, replace).
    void write(std::string_view bytes);
    void flush_to_disk();
    // Renames the held file over `target` (replacing it) in one step, still holding it.
    void rename_to(const std::filesystem::path& target);

    // Lets go; the file stays. Harmless when repeated.
    void release();

private:
    OwnerLock(std::filesystem::path file, std::intptr_t handle) : file_(std::move(file)), handle_(handle) {}
    static void close_handle(std::intptr_t handle);  // twins: the lock goes with the handle
    std::filesystem::path file_;
    std::intptr_t handle_ = -1;  // the file descriptor, or the HANDLE's value
};

// For cleaners: when no living process holds `file`, runs `remove` (which deletes the
// file, or the folder it marks) and returns true. A living owner's file, a missing one,
// a link or one that cannot be opened is left alone (false). On POSIX `remove` runs with
// the lock taken, so that no owner can take the file in between.
bool remove_if_abandoned(const std::filesystem::path& file, const std::function<void()>& remove);

}  // namespace platform
