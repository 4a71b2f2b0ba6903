#include "command_line.h"

#include "platform/text.h"

namespace ftp {
namespace {

constexpr unsigned char TELNET_IAC = 0xFF;
constexpr std::size_t MAX_VERB = 8;

// IAC IAC stands for a literal 0xFF; before the verb, IAC and any other byte is a
// Telnet command and dropped. After it every other byte stays: a name that holds them
// is refused whole rather than stored under what is left.
// (0xFF occurs neither in UTF-8 nor in the Korean code page.)
std::string strip_telnet(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    bool in_verb_or_later = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const bool iac = static_cast<unsigned char>(raw[i]) == TELNET_IAC;
        if (!iac) {
            in_verb_or_later = in_verb_or_later || raw[i] != ' ';
            out += raw[i];
            continue;
        }
        const bool doubled = i + 1 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == TELNET_IAC;
        if (doubled || in_verb_or_later) out += raw[i];
        if (doubled || !in_verb_or_later) ++i;
    }
    return out;
}

bool fail(LineError* why, LineError e) {
    if (why) *why = e;
    return false;
}

bool is_alnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

std::optional<CommandLine> parse_command_line(std::string_view raw, LineError* why) {
    std::string line = strip_telnet(raw);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos) {
        fail(why, LineError::EMPTY);
        return std::nullopt;
    }
    std::size_t space = line.find(' ', start);
    std::string verb = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
    if (verb.empty() || verb.size() > MAX_VERB) {
        fail(why, LineError::BAD_VERB);
        return std::nullopt;
    }
    for (char& c : verb) {
        if (!is_alnum(c)) {
            fail(why, LineError::BAD_VERB);
            return std::nullopt;
        }
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (argument.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) {
        fail(why, LineError::BAD_ARGUMENT);
        return std::nullopt;
    }
    if (!platform::is_valid_utf8(argument)) {
        auto decoded = platform::code_page_to_utf8(argument, platform::KOREAN_CODE_PAGE);
        if (!decoded || decoded->find('\0') != std::string::npos) {
            return CommandLine{std::move(verb), std::move(argument), true};
        }
        argument = std::move(*decoded);
    }
    return CommandLine{std::move(verb), std::move(argument), false};
}

}  // namespace ftp
