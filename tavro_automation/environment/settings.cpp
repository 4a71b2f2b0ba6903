#include "environment/settings.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/text.h"

std::filesystem::path SETTINGS_FILE = settings_file_location();

std::filesystem::path reports_folder() { return SETTINGS_FILE.parent_path() / "reports"; }

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Levels of arrays and objects a settings file may nest (the top-level object is the
// first). Writing and comparing a value recurse once per level, so a deeper document
// would overflow the stack at the next save; the program's own files nest two levels.
constexpr int MAX_SETTINGS_DEPTH = 256;

// True when the JSON text nests arrays and objects deeper than the limit. Brackets
// inside strings do not count. Counts only; the parser judges validity afterwards.
bool nests_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

SettingsMap load_settings(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return SettingsMap::object();
    std::ifstream in(file, std::ios::binary);
    if (!in) return SettingsMap::object();
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return SettingsMap::object();
    const std::string text = content.str();
    // The JSON reader would skip a byte-order mark; the file format has none.
    if (text.starts_with(BYTE_ORDER_MARK) || !platform::is_valid_utf8(text)) return SettingsMap::object();
    if (nests_deeper_than(text, MAX_SETTINGS_DEPTH)) return SettingsMap::object();
    auto parsed = SettingsMap::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) return SettingsMap::object();
    return parsed;
}

std::string format_settings(const SettingsMap& settings) {
    const std::string lf = settings.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::strict);
    // Raw line feeds occur only between members: inside strings they are escaped.
    std::string crlf;
    crlf.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

void save_settings(const SettingsMap& settings, const std::filesystem::path& file) {
    const std::string content = format_settings(settings.is_object() ? settings : SettingsMap::object());
    const auto folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            throw std::runtime_error("cannot create folder " + platform::path_to_utf8(folder) + ": " + platform::system_error_text(ec));
        }
    }
    platform::replace_file_atomically(file, content);
}

std::string settings_text(const SettingsMap& settings, std::string_view key, std::string_view fallback) {
    if (settings.is_object()) {
        auto it = settings.find(key);
        if (it != settings.end() && it->is_string()) return it->get<std::string>();
    }
    return std::string(fallback);
}
