#include "setup_options.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>

#include "platform/paths.h"
#include "platform/text.h"

namespace setup {
namespace {

constexpr std::string_view SILENT_SWITCH = "/S";
constexpr std::string_view LOG_SWITCH = "/LOG=";

bool starts_without_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

}  // namespace

SetupOptions parse_setup_options(const std::vector<std::string>& arguments) {
    SetupOptions options;
    const auto refuse = [&](std::string sentence) {
        if (!options.usage_error) options.usage_error = std::move(sentence);
    };
    for (const auto& argument : arguments) {
        if (argument.size() == SILENT_SWITCH.size() && starts_without_case(argument, SILENT_SWITCH)) {
            options.silent = true;
        } else if (starts_without_case(argument, LOG_SWITCH)) {
            auto file = argument.substr(LOG_SWITCH.size());
            if (file.empty()) {
                refuse("/LOG= 뒤에 기록 파일의 경로가 없습니다.");
            } else {
                options.log_file = platform::utf8_to_path(file);
            }
        } else {
            refuse("알 수 없는 옵션입니다: " + argument);
        }
    }
    return options;
}

std::vector<std::string> process_arguments() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; words && i < count; ++i) arguments.push_back(platform::to_utf8(words[i]));
    LocalFree(words);
    return arguments;
}

}  // namespace setup
