#pragma once
// Shell shortcuts (.lnk), made by PowerShell through the Windows Script Host shell
// object (WScript.Shell), or through the shell's link object where PowerShell cannot run.

#include <filesystem>
#include <string>

namespace installer {

// How a shortcut is made: by PowerShell's script, or, where PowerShell cannot run, by
// the shell's link object itself.
enum class ShortcutMaker { PowerShell, ShellLink };

// Creates the shortcut file `path` that starts `target` in the folder holding `target`,
// with `arguments` and the icon `icon_path`,0 (the icon of `target` when `icon_path` is
// empty). Creates the shortcut's folder first.
// Throws std::runtime_error with PowerShell's own error text, or "바로가기를 만들 수
// 없습니다." when it gave none (ShellLink: the text names the shortcut and the reason).
void shortcut(const std::filesystem::path& path, const std::filesystem::path& target, const std::string& arguments = {},
              const std::filesystem::path& icon_path = {}, ShortcutMaker maker = ShortcutMaker::PowerShell);

// The PowerShell script that makes the shortcut; each value is put through `quote`.
std::string shortcut_script(const std::string& path, const std::string& target, const std::string& arguments,
                            const std::string& workdir, const std::string& icon);

// `value` made safe inside a single-quoted PowerShell string: every single quote is
// written twice. PowerShell also takes the typographic single quotes U+2018 to U+201B
// for one, so they are doubled as well; nothing else is changed.
std::string quote(const std::string& value);

}  // namespace installer
