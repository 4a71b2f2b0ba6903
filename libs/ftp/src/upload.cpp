#include "upload.h"

#include <random>

#include "upload_names.h"

namespace ftp {
namespace {

// How many "name (n).ext" are tried before an upload counts as having no free name.
constexpr unsigned MAX_NUMBERED_NAMES = 9999;

// ".ftp-upload-<16 hex>-<final name>", or without the final name where the whole would
// be longer than a name may be: the final name lets an upload that its server never
// finished (a killed process) be kept under its own name later.
std::string temporary_name(const std::string& final_name) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    std::uint64_t bits = random();
    std::string name(HIDDEN_UPLOAD_PREFIX);
    for (int i = 0; i < 16; ++i, bits >>= 4) name += HEX[bits & 15];
    if (name.size() + 1 + final_name.size() <= MAX_NAME_BYTES) name += "-" + final_name;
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

}  // namespace

std::string numbered_name(const std::string& name, unsigned number) {
    if (number == 0) return name;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) dot = name.size();
    return name.substr(0, dot) + " (" + std::to_string(number) + ")" + name.substr(dot);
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

Upload::Upload(const std::filesystem::path& home, const std::string& virtual_path,
               std::function<void(const UploadReport&)> on_report)
    : folder(open_folder(home, virtual_path, name)), report(std::move(on_report)) {
    std::size_t slash = virtual_path.rfind('/');
    if (slash != 0 && slash != std::string::npos) folder_path = virtual_path.substr(1, slash);
    if (folder.entry(name) == Folder::Entry::OTHER) {
        throw std::system_error(std::make_error_code(std::errc::file_exists), "\"" + name + "\" is no regular file");
    }
    for (int attempt = 0;; ++attempt) {
        temporary = temporary_name(name);
        try {
            file.emplace(folder.create(temporary, true));
            return;
        } catch (const std::system_error& e) {
            if (e.code() != std::errc::file_exists || attempt == 3) throw;
        }
    }
}

Upload::~Upload() {
    if (finished) return;
    file.reset();
    folder.remove(temporary);
}

File Upload::take_file() {
    File taken = std::move(*file);
    file.reset();
    return taken;
}

bool move_to_free_name(Folder& folder, const std::string& from, const std::string& wanted, std::string& taken) {
    for (unsigned number = 0; number <= MAX_NUMBERED_NAMES; ++number) {
        std::string candidate = numbered_name(wanted, number);
        if (folder.move(from, candidate)) {
            taken = candidate;
            return true;
        }
    }
    return false;
}

UploadReport Upload::finish(UploadEnd end, std::uint64_t bytes, const std::string& detail) {
    finished = true;
    file.reset();
    UploadReport result{end, folder_path + name, bytes, detail};
    std::string taken;
    try {
        if (end == UploadEnd::STORED) {
            if (move_to_free_name(folder, temporary, name, taken)) {
                result.path = folder_path + taken;
            } else {
                result.end = UploadEnd::LOCAL_ERROR;
                result.detail = "no free name for \"" + name + "\"";
            }
        }
        // Whatever arrived of a failed upload is kept, under a name that says so.
        if (result.end != UploadEnd::STORED) {
            if (bytes == 0) folder.remove(temporary);
            else if (move_to_free_name(folder, temporary, name + std::string(PARTIAL_SUFFIX), taken)) result.path = folder_path + taken;
        }
    } catch (const std::system_error& e) {
        result.end = UploadEnd::LOCAL_ERROR;
        result.detail = e.what();
    }
    if (report) report(result);
    return result;
}

}  // namespace ftp
