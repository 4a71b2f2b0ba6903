#include "profile_folder.h"

#include <chrono>
#include <random>
#include <thread>

#include "browser/browser.h"
#include "platform/paths.h"

namespace browser::detail {

constexpr int PROFILE_CREATE_ATTEMPTS = 20;
constexpr auto PROFILE_REMOVE_PATIENCE = std::chrono::milliseconds(3000);

ProfileFolder::ProfileFolder() {
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) throw Error("no temporary folder for the browser's profile: " + error.message());
    std::random_device seed;
    std::mt19937_64 random(seed() ^ static_cast<unsigned long long>(
                                        std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < PROFILE_CREATE_ATTEMPTS; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, "tavro-browser-%016llx", static_cast<unsigned long long>(random()));
        auto candidate = base / name;
        // create_directory is false when the name exists already: take another.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
        if (error) break;
    }
    throw Error("cannot create a profile folder for the browser in " + platform::path_to_utf8(base) +
                (error ? ": " + error.message() : ""));
}

ProfileFolder::~ProfileFolder() { remove(); }

bool ProfileFolder::remove() {
    if (path_.empty()) return true;
    auto deadline = std::chrono::steady_clock::now() + PROFILE_REMOVE_PATIENCE;
    for (;;) {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (!std::filesystem::exists(path_, error)) {
            path_.clear();
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace browser::detail
