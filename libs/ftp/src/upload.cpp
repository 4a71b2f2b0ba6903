#include "upload.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "local_files.h"
#include "local_time.h"
#include "platform/paths.h"
#include "upload_names.h"

namespace ftp {
namespace {

using namespace std::chrono_literals;

// How many "name (n).ext" are tried before an upload counts as having no free name.
constexpr unsigned MAX_NUMBERED_NAMES = 9999;
// A rename refused for a passing reason is tried again this often, for this long.
constexpr auto RETRY_EVERY = 250ms;
constexpr auto RETRY_FOR = 5s;
// Tries of a numbered name that another upload took meanwhile before the arrival time is used.
constexpr int NUMBER_TRIES = 8;
// Forms of a name made unique by its arrival time: "-2" ... after the time, then a random tag.
constexpr int STAMP_TRIES = 20;

// ".ftp-upload-<16 hex>-<final name>", the final name shortened to fit: it lets an upload
// that its server never finished (a killed process) be kept under its own name later.
std::string temporary_name(const std::string& final_name, bool carry_it) {
    static constexpr char HEX[] = "0123456789abcdef";
    // Seeded once per thread: opening the system's random source for every upload cost
    // more than the rest of naming it.
    thread_local std::mt19937_64 random = [] {
        std::random_device seed;
        return std::mt19937_64((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    }();
    std::uint64_t bits = random();
    std::string name(HIDDEN_UPLOAD_PREFIX);
    for (int i = 0; i < 16; ++i, bits >>= 4) name += HEX[bits & 15];
    std::size_t room = MAX_NAME_LENGTH - name_length(name) - 1;
    std::string carried = carry_it ? fitted_name(final_name, "", "", room) : std::string();
    if (!carried.empty()) name += "-" + carried;
    return name;
}

std::vector<std::string> folder_names(const std::string& virtual_path, std::string& last) {
    std::vector<std::string> names;
    std::size_t at = 1;
    for (;;) {
        std::size_t slash = virtual_path.find('/', at);
        if (slash == std::string::npos) break;
        names.push_back(virtual_path.substr(at, slash - at));
        at = slash + 1;
    }
    last = virtual_path.substr(at);
    return names;
}

// The folder of the path, opened; `last` gets the path's last name.
Folder open_folder(const std::filesystem::path& home, const std::string& virtual_path, std::string& last) {
    return Folder(home, folder_names(virtual_path, last));
}

// The first number from `from` on whose name looks free: the next one when it is, else
// found by doubling the step past taken ones and halving back (numbers are given in
// order, so the taken ones are mostly one run). MAX_NUMBERED_NAMES + 1 when none is.
unsigned first_free_number(const NameSpace& names, const std::string& wanted, unsigned from) {
    auto taken = [&](unsigned n) { return names.taken(numbered_name(wanted, n)); };
    if (from > MAX_NUMBERED_NAMES || !taken(from)) return from;
    unsigned below = from;  // taken
    unsigned above = from;  // free, or past the last number
    for (unsigned step = 1;; step *= 2) {
        above = from + step;
        if (above > MAX_NUMBERED_NAMES) {
            above = MAX_NUMBERED_NAMES + 1;
            break;
        }
        if (!taken(above)) break;
        below = above;
    }
    while (above - below > 1) {
        unsigned middle = below + (above - below) / 2;
        (taken(middle) ? below : above) = middle;
    }
    return above;
}

}  // namespace

std::string numbered_name(const std::string& name, unsigned number) {
    if (number == 0) return fitted_name(name, "", "");
    return fitted_name(name, " (" + std::to_string(number) + ")", "");
}

UploadEnd upload_end(TransferEnd end) {
    switch (end) {
        case TransferEnd::COMPLETE: return UploadEnd::STORED;
        case TransferEnd::BROKEN: return UploadEnd::BROKEN;
        case TransferEnd::TIMED_OUT: return UploadEnd::TIMED_OUT;
        case TransferEnd::ABORTED: return UploadEnd::ABORTED;
        case TransferEnd::LOCAL_ERROR: return UploadEnd::LOCAL_ERROR;
        case TransferEnd::NO_ROOM: return UploadEnd::NO_ROOM;
    }
    return UploadEnd::LOCAL_ERROR;
}

std::string FolderNames::key() const { return platform::path_to_utf8(folder.path()); }

std::string arrival_stamp(std::chrono::system_clock::time_point when) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    const std::tm local = local_time(when);
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    return text;
}

bool move_to_free_name(NameSpace& names, NameNumbers& numbers, const std::string& from, const std::string& wanted,
                       std::string& taken, bool numbered, std::chrono::system_clock::time_point arrival) {
    auto moved = [&](const std::string& candidate) {
        if (!names.move(from, candidate)) return false;
        taken = candidate;
        return true;
    };
    if (moved(numbered_name(wanted, 0))) return true;
    if (numbered) {
        const std::string key = names.key() + '\n' + wanted;
        unsigned number = std::max(1u, numbers.next(key));
        for (int attempt = 0; attempt < NUMBER_TRIES; ++attempt, ++number) {
            number = first_free_number(names, wanted, number);
            if (number > MAX_NUMBERED_NAMES) break;
            // One taken since the look (another upload) only costs its own try.
            if (moved(numbered_name(wanted, number))) {
                numbers.remember(key, number + 1);
                return true;
            }
        }
    }
    // No number left (or none to be given): the arrival time makes the name unique, so no
    // complete scan is ever left under its hidden name.
    const std::string stamp = arrival_stamp(arrival);
    for (int attempt = 1; attempt <= STAMP_TRIES; ++attempt) {
        std::string mark = " (" + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ")";
        if (moved(fitted_name(wanted, mark, ""))) return true;
    }
    std::random_device seed;
    for (int attempt = 0; attempt < STAMP_TRIES; ++attempt) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(seed()));
        if (moved(fitted_name(wanted, " (" + stamp + "-" + tag + ")", ""))) return true;
    }
    return false;
}

UploadRefusal upload_refusal(const std::filesystem::path& home, std::string_view cwd, std::string_view arg,
                             std::optional<ResolvedPath>& resolved) {
    auto virtual_path = normalize_virtual_path(cwd, arg);
    if (!virtual_path) return UploadRefusal::HIDDEN_CHARACTERS;  // NUL, CR or LF
    if (*virtual_path == "/") return UploadRefusal::NOT_A_FILE;
    std::string last;
    for (const auto& name : folder_names(*virtual_path, last)) {
        if (is_hidden_upload_name(name) || local_name_problem(name)) return UploadRefusal::NOT_STORABLE;
        if (misleading_name_problem(name)) return UploadRefusal::HIDDEN_CHARACTERS;
        if (name_length(name) > MAX_NAME_LENGTH) return UploadRefusal::TOO_LONG;
    }
    if (is_hidden_upload_name(last)) return UploadRefusal::NOT_STORABLE;
    if (misleading_name_problem(last)) return UploadRefusal::HIDDEN_CHARACTERS;
    if (name_length(last) > MAX_NAME_LENGTH) return UploadRefusal::TOO_LONG;
    if (local_name_problem(last)) return UploadRefusal::NOT_STORABLE;
    if (kept_type_problem(last)) return UploadRefusal::NOT_KEPT_TYPE;
    PathError why{};
    resolved = resolve_in_home(home, cwd, arg, &why);
    if (resolved) return UploadRefusal::NONE;
    return why == PathError::OUTSIDE_HOME ? UploadRefusal::OUTSIDE_HOME : UploadRefusal::NOT_STORABLE;
}

UploadReport refused_upload(std::string_view cwd, std::string_view arg, UploadRefusal why, std::string peer) {
    UploadReport report{UploadEnd::REFUSED, std::string(arg), 0, {}, why, std::move(peer), {}};
    if (auto virtual_path = normalize_virtual_path(cwd, arg); virtual_path && *virtual_path != "/") {
        report.path = virtual_path->substr(1);
    }
    return report;
}

Upload::Upload(asio::any_io_executor executor, const std::filesystem::path& home_folder,
               const std::string& virtual_path, UploadHooks upload_hooks)
    : home(home_folder), folder(open_folder(home_folder, virtual_path, name)), hooks(std::move(upload_hooks)),
      retry(executor) {
    if (!hooks.numbers) hooks.numbers = std::make_shared<NameNumbers>();
    std::size_t slash = virtual_path.rfind('/');
    if (slash != 0 && slash != std::string::npos) folder_path = virtual_path.substr(1, slash);
    auto entry = folder.entry(name);
    if (entry != Folder::Entry::NONE && entry != Folder::Entry::REGULAR_FILE) {
        throw std::system_error(std::make_error_code(std::errc::file_exists), "\"" + name + "\" is no regular file");
    }
    bool carry_name = true;
    for (int attempt = 0;; ++attempt) {
        temporary = temporary_name(name, carry_name);
        try {
            file.emplace(folder.create(temporary, true));
            break;
        } catch (const std::system_error& e) {
            // A file system that counts a name in other units than this system (Wine on
            // Linux: bytes) may take the short temporary name still.
            bool taken = e.code() == std::errc::file_exists;
            if ((!taken && !carry_name) || attempt == 3) throw;
            if (!taken) carry_name = false;
        }
    }
    try {
        hold.emplace(file->duplicate());
    } catch (...) {
        file.reset();
        folder.remove(temporary);
        throw;
    }
}

Upload::~Upload() {
    if (finished) return;
    file.reset();
    hold.reset();
    folder.remove(temporary);
}

File Upload::take_file() {
    File taken = std::move(*file);
    file.reset();
    return taken;
}

void Upload::finish(UploadEnd end_of_upload, std::uint64_t bytes, const std::string& detail,
                    std::function<void(const UploadReport&)> then, UploadRefusal why) {
    finished = true;
    file.reset();
    UploadReport result{end_of_upload, folder_path + name, bytes, detail, why, hooks.peer, {}};
    // What the file holds, not what the transfer counted: a write that failed half-way
    // (a full disk) wrote less.
    try {
        if (hold) result.bytes = hold->size();
    } catch (const std::system_error&) {
    }
    if (end_of_upload != UploadEnd::STORED && result.bytes == 0) {
        hold.reset();
        folder.remove(temporary);
        end(std::move(result), then);
        return;
    }
    first_try = std::chrono::steady_clock::now();
    std::string wanted = end_of_upload == UploadEnd::STORED ? name : fitted_name(name, "", PARTIAL_SUFFIX);
    name_it(std::move(wanted), std::move(result), std::move(then));
}

void Upload::name_it(std::string wanted, UploadReport result, std::function<void(const UploadReport&)> then) {
    try {
        FolderNames names(folder);
        std::string taken;
        if (move_to_free_name(names, *hooks.numbers, temporary, wanted, taken, hooks.numbered)) {
            result.path = folder_path_now() + taken;
            if (hooks.mark) hooks.mark(folder.now() / platform::utf8_to_path(taken));
        } else {
            result.end = UploadEnd::LOCAL_ERROR;
            result.detail = "no free name for \"" + wanted + "\"";
            result.kept_at = folder_path_now() + temporary;
        }
    } catch (const std::system_error& e) {
        if (Folder::passing(e.code()) && std::chrono::steady_clock::now() - first_try < RETRY_FOR) {
            retry.expires_after(RETRY_EVERY);
            retry.async_wait([self = shared_from_this(), wanted = std::move(wanted), result = std::move(result),
                              then = std::move(then)](std::error_code ec) mutable {
                if (!ec) self->name_it(std::move(wanted), std::move(result), std::move(then));
            });
            return;
        }
        result.end = UploadEnd::LOCAL_ERROR;
        result.detail = e.what();
        result.kept_at = folder_path_now() + temporary;
    }
    end(std::move(result), then);
}

void Upload::end(UploadReport result, const std::function<void(const UploadReport&)>& then) {
    hold.reset();
    if (hooks.report) hooks.report(result);
    if (then) then(result);
}

std::string Upload::folder_path_now() const {
    auto now = folder.now();
    if (now == folder.path()) return folder_path;
    // Renamed while the upload arrived: where it is now, below the home or else in full.
    auto home_now = real_path(home);
    auto relative = home_now ? now.lexically_relative(*home_now) : std::filesystem::path();
    if (relative.empty() || *relative.begin() == "..") return platform::path_to_utf8(now) + "/";
    if (relative == ".") return {};
    return platform::path_to_utf8(relative) + "/";
}

}  // namespace ftp
