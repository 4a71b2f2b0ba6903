// The names no client may give a file, whatever the system could store: names that show
// as something else, and types other than the documents a device sends.
#include <array>
#include <cstdio>

#include "ftp/path_resolver.h"
#include "platform/text.h"
#include "upload_names.h"

namespace ftp {
namespace {

constexpr char32_t NO_CHARACTER = 0xFFFFFFFF;

// The code point at `at` and its length in bytes; NO_CHARACTER with length 1 for a byte
// that starts no well-formed UTF-8 sequence.
char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
    std::size_t next = at;
    auto c = platform::decode_utf8(text, next);
    length = next - at;
    return c.value_or(NO_CHARACTER);
}

struct Range {
    char32_t first, last;
};

// Unicode 15: the format characters (Cf), the line and paragraph separators (Zl, Zp).
constexpr std::array<Range, 21> FORMAT_AND_SEPARATORS = {{
    {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},     {0x6DD, 0x6DD},     {0x70F, 0x70F},
    {0x890, 0x891},     {0x8E2, 0x8E2},     {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool is_format_or_separator(char32_t c) {
    for (const auto& range : FORMAT_AND_SEPARATORS) {
        if (c >= range.first && c <= range.last) return true;
    }
    return false;
}

// Letters of the Hangul blocks that show as nothing.
bool is_hangul_filler(char32_t c) { return c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0; }

bool is_hidden(char32_t c) { return is_control(c) || is_format_or_separator(c) || is_hangul_filler(c); }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    text.remove_prefix(text.size() - end.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (lower_ascii(text[i]) != end[i]) return false;
    }
    return true;
}

// The documents a scanning device sends, the only types kept: none runs, acts when its
// folder is opened or mounts as a drive. Lower case, with the dot.
constexpr std::array<std::string_view, 17> KEPT_EXTENSIONS = {
    ".pdf", ".jpg", ".jpeg", ".jpe", ".tif", ".tiff", ".png", ".bmp", ".gif",
    ".xps", ".oxps", ".docx", ".xlsx", ".pptx", ".txt", ".csv",
    "",  // a name without an extension
};

}  // namespace

std::optional<std::string> misleading_name_problem(std::string_view name) {
    if (is_hidden_upload_name(name)) return "the name of an upload still arriving";
    // The names are UTF-8 here (command_line.cpp decodes the Korean code page).
    for (std::size_t i = 0, length = 0; i < name.size(); i += length) {
        char32_t c = decode(name, i, length);
        if (c == NO_CHARACTER) continue;
        if (is_control(c)) return "control character in the name";
        if (is_format_or_separator(c) || is_hangul_filler(c)) return "invisible or format character in the name";
    }
    return std::nullopt;
}

std::optional<std::string> kept_type_problem(std::string_view name) {
    // From the last dot, one that starts the name too: ".directory" configures a Linux
    // desktop's view of its folder, and no device sends a dot name.
    std::size_t dot = name.rfind('.');
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
    for (auto kept : KEPT_EXTENSIONS) {
        if (extension.size() == kept.size() && ends_with_ignoring_case(extension, kept)) return std::nullopt;
    }
    return "not a document type that is kept";
}

std::string shown_name(std::string_view name) {
    std::string shown;
    for (std::size_t i = 0, length = 0; i < name.size(); i += length) {
        char32_t c = decode(name, i, length);
        char escape[16];
        if (c == NO_CHARACTER) {
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(name[i]));
        } else if (is_hidden(c)) {
            std::snprintf(escape, sizeof escape, c > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(c));
        } else {
            shown.append(name.substr(i, length));
            continue;
        }
        shown += escape;
    }
    return shown;
}

}  // namespace ftp
