#include <string>

#include "platform/process.h"

namespace platform {

// The rules of CommandLineToArgvW and the C runtime: backslashes are literal except
// before a quotation mark, where 2n backslashes + quote means n backslashes and the
// quote opens/closes, and 2n+1 backslashes + quote means n backslashes and a literal quote.
std::string quote_windows_argument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string windows_command_line(const std::string& program, const std::vector<std::string>& arguments) {
    // The program name is read by simpler rules (no escapes), so only quote it whole.
    std::string line = program.find_first_of(" \t") == std::string::npos ? program : "\"" + program + "\"";
    for (const auto& argument : arguments) {
        line += ' ';
        line += quote_windows_argument(argument);
    }
    return line;
}

}  // namespace platform
