#include <windows.h>

#include <algorithm>
#include <system_error>
#include <vector>

#include "folder_entries.h"
#include "long_path.h"
#include "platform/paths.h"

namespace ftp {

namespace {

// Closes the search on every path.
struct Search {
    HANDLE h;
    ~Search() {
        if (h != INVALID_HANDLE_VALUE) FindClose(h);
    }
};

}  // namespace

struct FolderEntries::Native {
    struct Entry {
        std::string name;
        bool reparse_point;  // a symbolic link or a junction
    };
    std::filesystem::path folder;
    Search search{INVALID_HANDLE_VALUE};
    WIN32_FIND_DATAW found{};  // the entry found last, not taken yet
    bool have_found = false;
    bool complete = false;
    std::vector<Entry> entries;

    [[noreturn]] void fail(DWORD error) const {
        throw std::system_error(static_cast<int>(error), std::system_category(),
                                "reading the folder " + platform::path_to_utf8(folder));
    }
};

FolderEntries::FolderEntries(const std::filesystem::path& path) : native(std::make_unique<Native>()) {
    native->folder = path;
    native->search.h = FindFirstFileW((long_path(path).native() + L"\\*").c_str(), &native->found);
    if (native->search.h == INVALID_HANDLE_VALUE) native->fail(GetLastError());
    native->have_found = true;
}

bool FolderEntries::read_names(std::size_t at_most) {
    Native& n = *native;
    for (std::size_t count = 0; !n.complete && count < at_most; ++count) {
        if (!n.have_found && !FindNextFileW(n.search.h, &n.found)) {
            if (DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) n.fail(error);
            std::sort(n.entries.begin(), n.entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
            n.complete = true;
            break;
        }
        n.have_found = false;
        std::wstring_view name = n.found.cFileName;
        if (name == L"." || name == L"..") continue;
        n.entries.push_back({platform::path_to_utf8(std::filesystem::path(std::wstring(name))),
                             (n.found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    }
    return n.complete;
}

FolderEntries::~FolderEntries() = default;

std::size_t FolderEntries::size() const { return native->entries.size(); }

const std::string& FolderEntries::name(std::size_t i) const { return native->entries[i].name; }

FolderEntries::Kind FolderEntries::read(std::size_t i, EntryInfo& info) const {
    const auto& entry = native->entries[i];
    if (entry.reparse_point) return Kind::LINK;
    // A plain entry of a confined folder is inside it: its facts as the file system gives them.
    auto facts = read_entry(native->folder / platform::utf8_to_path(entry.name), entry.name);
    if (!facts) return Kind::GONE;
    info = std::move(*facts);
    return Kind::PLAIN;
}

}  // namespace ftp
