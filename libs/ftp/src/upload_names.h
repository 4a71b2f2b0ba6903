#pragma once
// The names an upload goes under while it arrives. Every listing skips them and no
// client may name one, so a half-written file is never seen or touched by a client.

#include <cstddef>
#include <string>
#include <string_view>

namespace ftp {

inline constexpr std::string_view HIDDEN_UPLOAD_PREFIX = ".ftp-upload-";

// What a failed upload's name gets at its end.
inline constexpr std::string_view PARTIAL_SUFFIX = ".partial";

// The longest name a folder entry may have, in the units of name_length.
inline constexpr std::size_t MAX_NAME_LENGTH = 255;

// How long the name (UTF-8) is for this system's limit: bytes on Linux, UTF-16 units on
// Windows.
std::size_t name_length(std::string_view name);

// The name with `insert` put before its extension and `append` after it, the part before
// the extension shortened at a character boundary where the whole would be longer than
// `limit` ("scan.pdf", " (2)", "" -> "scan (2).pdf"; a name whose extension alone is too
// long is shortened from its end instead). The extension is what follows the last dot
// that is not the first character.
std::string fitted_name(std::string_view name, std::string_view insert, std::string_view append,
                        std::size_t limit = MAX_NAME_LENGTH);
// The random part after the prefix: 16 hex digits.
inline constexpr std::size_t HIDDEN_UPLOAD_TAG = 16;

// Whether the name is one of the temporary names an upload is written under.
inline bool is_hidden_upload_name(std::string_view name) {
    return name.substr(0, HIDDEN_UPLOAD_PREFIX.size()) == HIDDEN_UPLOAD_PREFIX;
}

// The final name that a temporary name carries ("scan.pdf" of
// ".ftp-upload-0123456789abcdef-scan.pdf"); empty when it carries none.
inline std::string_view final_name_of_upload(std::string_view temporary) {
    std::size_t at = HIDDEN_UPLOAD_PREFIX.size() + HIDDEN_UPLOAD_TAG;
    if (!is_hidden_upload_name(temporary) || temporary.size() <= at + 1 || temporary[at] != '-') return {};
    return temporary.substr(at + 1);
}

}  // namespace ftp
