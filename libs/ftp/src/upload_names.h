#pragma once
// The names an upload goes under while it arrives. Every listing skips them and no
// client may name one, so a half-written file is never seen or touched by a client.

#include <string>
#include <string_view>

namespace ftp {

inline constexpr std::string_view HIDDEN_UPLOAD_PREFIX = ".ftp-upload-";

// Whether the name is one of the temporary names an upload is written under.
inline bool is_hidden_upload_name(std::string_view name) {
    return name.substr(0, HIDDEN_UPLOAD_PREFIX.size()) == HIDDEN_UPLOAD_PREFIX;
}

}  // namespace ftp
