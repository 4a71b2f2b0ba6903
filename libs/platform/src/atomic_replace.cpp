// A file's content replaced in one step through a temporary file beside it, which its
// writer holds with an owner lock: a save that is cut short leaves its temporary file,
// and a later save removes it, never one whose writer still runs.
#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/owner_lock.h"
#include "platform/paths.h"
#include "replacement_mode.h"

namespace platform {
namespace {

constexpr std::size_t TEMPORARY_SUFFIX_LENGTH = 6;
constexpr int NAME_ATTEMPTS = 100;
constexpr std::string_view SUFFIX_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// ".{name}." and six letters or digits.
bool is_temporary_name(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + TEMPORARY_SUFFIX_LENGTH || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

// Only names of exactly our pattern whose writer has gone; a failure to list or remove is no error.
void remove_abandoned_temporaries(const std::filesystem::path& folder, const std::string& prefix) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto candidate = it->path();
        if (!is_temporary_name(path_to_utf8(candidate.filename()), prefix)) continue;
        remove_if_abandoned(candidate, [&] {
            std::error_code ignored;
            std::filesystem::remove(candidate, ignored);
        });
    }
}

OwnerLock create_temporary(const std::filesystem::path& folder, const std::string& prefix) {
    static thread_local std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<std::size_t> letter(0, SUFFIX_LETTERS.size() - 1);
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = prefix;
        for (std::size_t i = 0; i < TEMPORARY_SUFFIX_LENGTH; ++i) name += SUFFIX_LETTERS[letter(random)];
        if (auto held = OwnerLock::create(folder / utf8_to_path(name))) return std::move(*held);
    }
    throw std::runtime_error("create " + path_to_utf8(folder / utf8_to_path(prefix)) + "XXXXXX: no free name");
}

}  // namespace

void replace_file_atomically(const std::filesystem::path& file, std::string_view content) {
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    std::string prefix = ".";
    prefix += path_to_utf8(file.filename());
    prefix += '.';
    remove_abandoned_temporaries(folder, prefix);
    std::optional<OwnerLock> temporary;
    try {
        temporary = create_temporary(folder, prefix);
        detail::give_replacement_the_mode_of(file, temporary->path());
        temporary->write(content);
        temporary->flush_to_disk();
        temporary->rename_to(file);
    } catch (const std::runtime_error& e) {
        if (temporary && temporary->path() != file) {
            const auto left = temporary->path();
            temporary->release();  // Windows deletes no file that is held
            std::error_code ignored;
            std::filesystem::remove(left, ignored);
        }
        throw std::runtime_error("cannot write " + path_to_utf8(file) + ": " + e.what());
    }
}

}  // namespace platform
