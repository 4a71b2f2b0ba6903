#include "ftp/path_resolver.h"

#include <array>
#include <vector>

#include "local_files.h"
#include "upload_names.h"
#include "platform/paths.h"

namespace ftp {
namespace {

std::vector<std::string> split_names(std::string_view path) {
    std::vector<std::string> names;
    std::string current;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!current.empty()) names.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) names.push_back(std::move(current));
    return names;
}

bool is_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator of the outer path
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string device_name_problem(std::string_view name) {
    std::string text = "\"";
    text.append(name);
    text.append("\" is a device name");
    return text;
}

std::optional<ResolvedPath> refuse(PathError* why, PathError e) {
    if (why) *why = e;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> normalize_virtual_path(std::string_view cwd, std::string_view arg) {
    if (arg.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return std::nullopt;
    if (cwd.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return std::nullopt;
    bool from_root = !arg.empty() && (arg.front() == '/' || arg.front() == '\\');
    std::vector<std::string> given = split_names(arg);
    if (!from_root) {
        auto base = split_names(cwd);
        given.insert(given.begin(), base.begin(), base.end());
    }
    std::vector<std::string> clean;
    for (auto& name : given) {
        if (name == ".") continue;
        if (name == "..") {
            if (!clean.empty()) clean.pop_back();
            continue;
        }
        clean.push_back(std::move(name));
    }
    std::string out;
    for (const auto& name : clean) out += "/" + name;
    return out.empty() ? std::string("/") : out;
}

std::optional<std::string> windows_name_problem(std::string_view name) {
    for (unsigned char c : name) {
        if (c < 32) return "control character in the name";
        if (std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) {
            std::string text = "character ' ' is not allowed in a name";
            text[11] = static_cast<char>(c);
            return text;
        }
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) return "name ends in a dot or a space";
    // Device names stay devices with any extension ("NUL.txt") and before blanks.
    std::string stem = upper_ascii(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    static constexpr std::array<std::string_view, 6> DEVICES = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (auto device : DEVICES) {
        if (stem == device) return device_name_problem(name);
    }
    if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
        stem[3] >= '0' && stem[3] <= '9') {
        return device_name_problem(name);
    }
    // Superscript digits make device names as well: COM¹, LPT³.
    if (stem.size() == 5 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
        static_cast<unsigned char>(stem[3]) == 0xC2 &&
        (stem[4] == '\xB9' || stem[4] == '\xB2' || stem[4] == '\xB3')) {
        return device_name_problem(name);
    }
    return std::nullopt;
}

std::optional<ResolvedPath> resolve_in_home(const std::filesystem::path& home, std::string_view cwd,
                                            std::string_view arg, PathError* why) {
    auto virtual_path = normalize_virtual_path(cwd, arg);
    if (!virtual_path) return refuse(why, PathError::BAD_NAME);
    auto names = split_names(*virtual_path);
    for (const auto& name : names) {
        if (misleading_name_problem(name) || local_name_problem(name)) return refuse(why, PathError::BAD_NAME);
    }
    auto home_real = real_path(home);
    if (!home_real) return refuse(why, PathError::OUTSIDE_HOME);

    // The longest part that exists is followed through its links and must stay inside;
    // what comes after it does not exist yet, so it cannot be a link.
    std::filesystem::path real = *home_real;
    std::size_t i = 0;
    for (; i < names.size(); ++i) {
        std::filesystem::path next = real / platform::utf8_to_path(names[i]);
        if (!entry_exists(next)) break;
        auto followed = real_path(next);
        if (!followed || !is_within(*followed, *home_real)) return refuse(why, PathError::OUTSIDE_HOME);
        real = *followed;
    }
    for (; i < names.size(); ++i) real /= platform::utf8_to_path(names[i]);
    return ResolvedPath{std::move(*virtual_path), std::move(real)};
}

}  // namespace ftp
