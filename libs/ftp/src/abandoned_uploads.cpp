#include "ftp/abandoned_uploads.h"

#include <system_error>
#include <vector>

#include "folder.h"
#include "upload.h"
#include "upload_names.h"

namespace ftp {
namespace {

// Enough for years of scans; a bigger tree is only partly looked through at a start.
constexpr std::size_t MAX_ABANDONED_SCAN = 200000;

struct Found {
    std::vector<std::string> folder;  // names of the folders below the home
    std::string name;
};

// Every regular file named like an upload, folder by folder. Each folder is opened as an
// upload opens it, so a link, a junction or another reparse point is never walked into,
// whatever the C++ library makes of them.
std::vector<Found> find_hidden_uploads(const std::filesystem::path& home) {
    std::vector<Found> found;
    std::vector<std::vector<std::string>> waiting{{}};
    std::size_t seen = 0;
    while (!waiting.empty() && seen < MAX_ABANDONED_SCAN) {
        std::vector<std::string> names = std::move(waiting.back());
        waiting.pop_back();
        try {
            Folder folder(home, names);
            folder.each_entry([&](const std::string& name, Folder::Entry entry) {
                if (entry == Folder::Entry::FOLDER) {
                    waiting.push_back(names);
                    waiting.back().push_back(name);
                } else if (entry == Folder::Entry::REGULAR_FILE && is_hidden_upload_name(name)) {
                    found.push_back({names, name});
                }
                return ++seen < MAX_ABANDONED_SCAN;
            });
        } catch (const std::system_error&) {
            // Unreadable, or swapped for a link meanwhile: not looked into.
        }
    }
    return found;
}

// "scan.pdf.partial" for a name that carries "scan.pdf", else the temporary name without
// its dot.
std::string kept_name(const std::string& temporary) {
    std::string_view final_name = final_name_of_upload(temporary);
    return fitted_name(final_name.empty() ? std::string_view(temporary).substr(1) : final_name, "", PARTIAL_SUFFIX);
}

}  // namespace

void recover_abandoned_uploads(const std::filesystem::path& home, const std::function<void(const std::string&)>& kept) {
    NameNumbers numbers;
    for (const auto& upload : find_hidden_uploads(home)) {
        try {
            Folder folder(home, upload.folder);
            if (!folder.abandoned(upload.name)) continue;
            FolderNames names(folder);
            std::string taken;
            if (!move_to_free_name(names, numbers, upload.name, kept_name(upload.name), taken)) continue;
            std::string path;
            for (const auto& part : upload.folder) path += part + "/";
            if (kept) kept(path + taken);
        } catch (const std::system_error&) {
            // A folder swapped for a link, a file that cannot be renamed: left as it is.
        }
    }
}

}  // namespace ftp
