#pragma once
// Paths in replies that quote them (PWD, MKD).

#include <string>

namespace ftp {

// "\"" inside a quoted path is written twice (RFC 959, 257 replies).
inline std::string quote_path(const std::string& path) {
    std::string out = "\"";
    for (char c : path) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace ftp
