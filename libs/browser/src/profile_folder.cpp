#include "profile_folder.h"

#include <chrono>
#include <random>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "browser/browser.h"
#include "platform/owner_lock.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace browser::detail {

// Names are 64 random bits: a clash is all but impossible, so a few tries only get past
// one, or past a cleaner of another process taking the new folder for abandoned.
constexpr int PROFILE_CREATE_ATTEMPTS = 20;
// A browser that has just ended may still hold files of its profile (Windows removes
// none that is held): removal is tried again for this long, REMOVE_RETRY_PAUSE apart.
constexpr auto PROFILE_REMOVE_PATIENCE = std::chrono::milliseconds(3000);
constexpr auto REMOVE_RETRY_PAUSE = std::chrono::milliseconds(50);
constexpr std::string_view PROFILE_PREFIX = "tavro-browser-";
// Inside each profile, held by the process that made it with an owner lock, so that a
// later one can tell a profile whose maker was killed (and could not remove it) from
// one still in use.
constexpr const char* OWNER_FILE = "tavro-owner";

namespace {

// Removes the profiles in base whose owner is gone. Only real folders (no links) with
// the prefix and an owner file are candidates; nothing else there is touched.
void remove_abandoned_profiles(const std::filesystem::path& base) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = platform::path_to_utf8(entry.path().filename());
        if (name.rfind(PROFILE_PREFIX, 0) != 0) continue;
        std::error_code status_error;
        if (!entry.is_directory(status_error) || entry.is_symlink(status_error)) continue;
        platform::remove_if_abandoned(entry.path() / OWNER_FILE, [&] {
            std::error_code ignored;  // one that cannot go now is tried again next time
            std::filesystem::remove_all(entry.path(), ignored);
        });
    }
}

}  // namespace

ProfileFolder::ProfileFolder() {
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) throw Error("no temporary folder for the browser's profile: " + platform::system_error_text(error));
    remove_abandoned_profiles(base);
    std::random_device seed;
    std::mt19937_64 random(seed() ^ static_cast<unsigned long long>(
                                        std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < PROFILE_CREATE_ATTEMPTS; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "%s%016llx", PROFILE_PREFIX.data(), static_cast<unsigned long long>(random()));
        auto candidate = base / name;
        // create_directory is false when the name exists already: take another.
        if (std::filesystem::create_directory(candidate, error)) {
            try {
                owner_ = platform::OwnerLock::create(candidate / OWNER_FILE);
            } catch (const std::runtime_error& e) {
                std::filesystem::remove_all(candidate, error);
                throw Error("cannot mark the browser's profile folder as in use: " + std::string(e.what()));
            }
            // Empty only when another process's cleaner took the new folder for abandoned.
            if (owner_) {
                path_ = candidate;
                return;
            }
            continue;
        }
        if (error) break;
    }
    throw Error("cannot create a profile folder for the browser in " + platform::path_to_utf8(base) +
                (error ? ": " + platform::system_error_text(error) : ""));
}

ProfileFolder::~ProfileFolder() { remove(); }

void ProfileFolder::remove_what_is_free() {
    if (path_.empty()) return;
    std::error_code ignored;  // what is held now goes in remove()
    std::filesystem::remove_all(path_, ignored);
}

bool ProfileFolder::remove() {
    if (path_.empty()) return true;
    // Let go first: Windows removes no file that is held. Nobody takes the folder
    // meanwhile; another cleaner may only remove it too.
    if (owner_) owner_->release();
    auto deadline = std::chrono::steady_clock::now() + PROFILE_REMOVE_PATIENCE;
    for (;;) {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (!std::filesystem::exists(path_, error)) {
            path_.clear();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(REMOVE_RETRY_PAUSE);
    }
}

}  // namespace browser::detail
