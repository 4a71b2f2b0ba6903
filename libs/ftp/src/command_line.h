#pragma once
// One command line of the control connection, taken apart.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ftp {

// Longest control line we take, CRLF included; a longer one closes the connection.
constexpr std::size_t MAX_COMMAND_LINE = 4096;

struct CommandLine {
    std::string verb;      // upper case, e.g. "STOR"
    std::string argument;  // UTF-8; everything after the first space, spaces kept
    // The argument's bytes are neither UTF-8 nor the Korean code page: `argument` holds
    // them as they came, for a refusal that shows them (shown_name).
    bool undecodable = false;
};

enum class LineError {
    EMPTY,         // nothing but blanks
    BAD_VERB,      // not 1 to 8 letters or digits
    BAD_ARGUMENT,  // NUL, CR or LF inside
};

// Takes one line as read (with or without its CRLF). Telnet commands (IAC ...) that
// some clients put before ABOR are dropped; in the argument only IAC IAC is read (as the
// byte FF), so that no byte of a name is lost. An argument that is not valid UTF-8 is read
// in the Korean code page (949), as devices that never negotiate UTF-8 send it.
std::optional<CommandLine> parse_command_line(std::string_view raw, LineError* why = nullptr);

}  // namespace ftp
