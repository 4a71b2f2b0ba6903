#include "ftp/abandoned_uploads.h"

#include <system_error>
#include <vector>

#include "folder.h"
#include "platform/paths.h"
#include "upload.h"
#include "upload_names.h"

namespace ftp {
namespace {

namespace fs = std::filesystem;

// Enough for years of scans; a bigger tree is only partly looked through at a start.
constexpr std::size_t MAX_ABANDONED_SCAN = 200000;

struct Found {
    std::vector<std::string> folder;  // names of the folders below the home
    std::string name;
};

std::vector<Found> find_hidden_uploads(const fs::path& home) {
    std::vector<Found> found;
    std::error_code ec;
    // Without follow_directory_symlink a link to a folder is not walked into.
    fs::recursive_directory_iterator it(home, fs::directory_options::skip_permission_denied, ec), end;
    for (std::size_t seen = 0; !ec && it != end && seen < MAX_ABANDONED_SCAN; it.increment(ec), ++seen) {
        std::string name = platform::path_to_utf8(it->path().filename());
        if (!is_hidden_upload_name(name)) continue;
        Found one{{}, name};
        for (const auto& part : it->path().parent_path().lexically_relative(home)) {
            if (part != ".") one.folder.push_back(platform::path_to_utf8(part));
        }
        found.push_back(std::move(one));
    }
    return found;
}

// "scan.pdf" for a name that carries it, else the temporary name without its dot.
std::string kept_name(const std::string& temporary) {
    std::string_view final_name = final_name_of_upload(temporary);
    return std::string(final_name.empty() ? std::string_view(temporary).substr(1) : final_name) +
           std::string(PARTIAL_SUFFIX);
}

}  // namespace

void recover_abandoned_uploads(const fs::path& home, const std::function<void(const std::string&)>& kept) {
    for (const auto& upload : find_hidden_uploads(home)) {
        try {
            Folder folder(home, upload.folder);
            if (!folder.abandoned(upload.name)) continue;
            std::string taken;
            if (!move_to_free_name(folder, upload.name, kept_name(upload.name), taken)) continue;
            std::string path;
            for (const auto& part : upload.folder) path += part + "/";
            if (kept) kept(path + taken);
        } catch (const std::system_error&) {
            // A folder swapped for a link, a file still open (Windows): left as it is.
        }
    }
}

}  // namespace ftp
