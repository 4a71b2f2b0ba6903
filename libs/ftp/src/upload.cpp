#include "upload.h"

#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "local_files.h"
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
// Folders and names whose next number is remembered; more forget them all.
constexpr std::size_t REMEMBERED_NAMES = 4096;

// ".ftp-upload-<16 hex>-<final name>", the final name shortened to fit: it lets an upload
// that its server never finished (a killed process) be kept under its own name later.
std::string temporary_name(const std::string& final_name, bool carry_it) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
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

// The number n for which `name` is numbered_name(wanted, n); 0 for none.
unsigned number_in(const std::string& name, const std::string& wanted) {
    std::size_t dot = wanted.rfind('.');
    std::size_t extension = dot == std::string::npos || dot == 0 ? 0 : wanted.size() - dot;
    if (name.size() < extension + 4 || name.compare(name.size() - extension, extension, wanted, wanted.size() - extension) != 0) {
        return 0;
    }
    std::size_t close = name.size() - extension - 1;
    if (name[close] != ')') return 0;
    std::size_t open = name.rfind(" (", close);
    if (open == std::string::npos || close - open < 3 || close - open > 6) return 0;
    unsigned number = 0;
    for (std::size_t i = open + 2; i < close; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        number = number * 10 + static_cast<unsigned>(name[i] - '0');
    }
    return number != 0 && numbered_name(wanted, number) == name ? number : 0;
}

// The next number to try per folder and name, shared by every server of the process.
class NumberMemory {
public:
    unsigned next(const std::string& key) {
        std::lock_guard lock(mutex);
        auto found = numbers.find(key);
        return found == numbers.end() ? 0 : found->second;
    }
    void remember(const std::string& key, unsigned number) {
        std::lock_guard lock(mutex);
        if (numbers.size() >= REMEMBERED_NAMES && !numbers.count(key)) numbers.clear();
        numbers[key] = number;
    }

private:
    std::mutex mutex;
    std::map<std::string, unsigned> numbers;
};

NumberMemory& number_memory() {
    static NumberMemory memory;
    return memory;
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
    }
    return UploadEnd::LOCAL_ERROR;
}

void FolderNames::each_name(const std::function<void(const std::string&)>& seen) const {
    folder.each_entry([&seen](const std::string& name, Folder::Entry) {
        seen(name);
        return true;
    });
}

std::string FolderNames::key() const { return platform::path_to_utf8(folder.path()); }

bool move_to_free_name(NameSpace& names, const std::string& from, const std::string& wanted, std::string& taken) {
    auto moved = [&](unsigned number) {
        std::string candidate = numbered_name(wanted, number);
        if (!names.move(from, candidate)) return false;
        taken = candidate;
        return true;
    };
    if (moved(0)) return true;
    const std::string key = names.key() + '\n' + wanted;
    unsigned hint = number_memory().next(key);
    if (hint >= 1 && hint <= MAX_NUMBERED_NAMES && moved(hint)) {
        number_memory().remember(key, hint + 1);
        return true;
    }
    // Taken or forgotten: one pass tells every number in use.
    std::vector<bool> used(MAX_NUMBERED_NAMES + 1);
    names.each_name([&](const std::string& name) {
        if (unsigned number = number_in(name, wanted)) {
            if (number <= MAX_NUMBERED_NAMES) used[number] = true;
        }
    });
    for (unsigned number = 1; number <= MAX_NUMBERED_NAMES; ++number) {
        // One taken since the pass (another upload) only costs its own try.
        if (!used[number] && moved(number)) {
            number_memory().remember(key, number + 1);
            return true;
        }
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

UploadReport refused_upload(std::string_view cwd, std::string_view arg, UploadRefusal why) {
    UploadReport report{UploadEnd::REFUSED, std::string(arg), 0, {}, why, {}};
    if (auto virtual_path = normalize_virtual_path(cwd, arg); virtual_path && *virtual_path != "/") {
        report.path = virtual_path->substr(1);
    }
    return report;
}

Upload::Upload(asio::any_io_executor executor, const std::filesystem::path& home_folder,
               const std::string& virtual_path, std::function<void(const UploadReport&)> on_report,
               std::function<void(const std::filesystem::path&)> on_kept)
    : home(home_folder), folder(open_folder(home_folder, virtual_path, name)), report(std::move(on_report)),
      mark(std::move(on_kept)), retry(executor) {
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
                    std::function<void(const UploadReport&)> then) {
    finished = true;
    file.reset();
    UploadReport result{end_of_upload, folder_path + name, bytes, detail, UploadRefusal::NONE, {}};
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
        if (move_to_free_name(names, temporary, wanted, taken)) {
            result.path = folder_path_now() + taken;
            if (mark) mark(folder.now() / platform::utf8_to_path(taken));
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
    if (report) report(result);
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
