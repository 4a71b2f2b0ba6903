#include "shortcut.h"

#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/text.h"
#include "shell_link.h"
#include "system_program.h"
#include "text_trim.h"

namespace installer {
namespace {

constexpr const char* SHORTCUT_FAILED = "바로가기를 만들 수 없습니다.";

// The single quotes of PowerShell in UTF-8: ' and U+2018, U+2019, U+201A, U+201B.
std::size_t single_quote_length(std::string_view text, std::size_t at) {
    if (text[at] == '\'') return 1;
    if (text.size() - at >= 3 && static_cast<unsigned char>(text[at]) == 0xE2 &&
        static_cast<unsigned char>(text[at + 1]) == 0x80) {
        auto third = static_cast<unsigned char>(text[at + 2]);
        if (third >= 0x98 && third <= 0x9B) return 3;
    }
    return 0;
}

}  // namespace

std::string quote(const std::string& value) {
    std::string quoted;
    quoted.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        std::size_t length = single_quote_length(value, i);
        if (length > 0) {
            quoted.append(value, i, length);
            quoted.append(value, i, length);
            i += length;
        } else {
            quoted += value[i++];
        }
    }
    return quoted;
}

std::string shortcut_script(const std::string& path, const std::string& target, const std::string& arguments,
                            const std::string& workdir, const std::string& icon) {
    return "$w=New-Object -ComObject WScript.Shell; $s=$w.CreateShortcut('" + quote(path) + "'); $s.TargetPath='" +
           quote(target) + "'; $s.Arguments='" + quote(arguments) + "'; $s.WorkingDirectory='" + quote(workdir) +
           "'; $s.IconLocation='" + quote(icon) + ",0'; $s.Save()";
}

void shortcut(const std::filesystem::path& path, const std::filesystem::path& target, const std::string& arguments,
              const std::filesystem::path& icon_path, ShortcutMaker maker) {
    const auto& icon = icon_path.empty() ? target : icon_path;

    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        throw std::runtime_error("바로가기 폴더를 만들 수 없습니다: " + platform::path_to_utf8(path.parent_path()) + ": " +
                                 platform::system_error_text(error));
    }

    if (maker == ShortcutMaker::ShellLink) {
        save_shell_link(path, target, arguments, target.parent_path(), icon);
        return;
    }
    auto script = shortcut_script(platform::path_to_utf8(path), platform::path_to_utf8(target), arguments,
                                  platform::path_to_utf8(target.parent_path()), platform::path_to_utf8(icon));
    auto result = platform::run_process(setup::system_program(setup::POWERSHELL),
                                        {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", script});
    if (!result.started) {
        throw std::runtime_error("바로가기를 만들 PowerShell을 시작할 수 없습니다: " + result.failure);
    }
    if (result.exit_code == 0) return;
    auto reason = trim_white_space(platform::code_page_to_utf8(result.error_output, platform::ANSI_CODE_PAGE).value_or(""));
    throw std::runtime_error(reason.empty() ? SHORTCUT_FAILED : reason);
}

}  // namespace installer
