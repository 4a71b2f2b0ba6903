// Stand-in for Windows PowerShell, for the two calls the installer makes:
//   -NoProfile -Command [Environment]::GetFolderPath('Desktop')
//     prints the desktop folder (TAVRO_STAND_IN_DESKTOP when set, else the shell's own);
//   -NoProfile -ExecutionPolicy Bypass -Command <WScript.Shell shortcut script>
//     reads the script's values and saves the shortcut through IShellLinkW, as the
//     script would; fails like PowerShell when the path contains TAVRO_STAND_IN_SHORTCUT_FAILS.
// Every call is recorded; any other call fails.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>
#include <optional>

#include "stand_in_log.h"

namespace {

bool is_single_quote(wchar_t c) { return c == L'\'' || (c >= 0x2018 && c <= 0x201B); }

struct ShortcutValues {
    std::wstring path, target, arguments, workdir, icon;
};

// The script's fixed text between its five single-quoted values.
constexpr std::array<const wchar_t*, 6> TEMPLATE = {
    L"$w=New-Object -ComObject WScript.Shell; $s=$w.CreateShortcut('",
    L"'); $s.TargetPath='",
    L"'; $s.Arguments='",
    L"'; $s.WorkingDirectory='",
    L"'; $s.IconLocation='",
    L"'; $s.Save()",
};

// The values of a script that follows the template exactly, with PowerShell's reading
// of a single-quoted string (two quotes stand for one); nothing when it does not.
std::optional<ShortcutValues> parse_script(const std::wstring& script) {
    std::array<std::wstring, 5> values;
    std::size_t at = 0;
    for (std::size_t piece = 0; piece < TEMPLATE.size(); ++piece) {
        std::wstring fixed = TEMPLATE[piece];
        if (script.compare(at, fixed.size(), fixed) != 0) return std::nullopt;
        at += fixed.size();
        if (piece == TEMPLATE.size() - 1) break;
        while (true) {
            if (at >= script.size()) return std::nullopt;
            if (is_single_quote(script[at])) {
                if (at + 1 < script.size() && is_single_quote(script[at + 1])) {
                    values[piece] += script[at + 1];
                    at += 2;
                    continue;
                }
                break;
            }
            values[piece] += script[at++];
        }
    }
    if (at != script.size()) return std::nullopt;
    std::wstring& icon = values[4];
    if (icon.size() < 2 || icon.compare(icon.size() - 2, 2, L",0") != 0) return std::nullopt;
    icon.resize(icon.size() - 2);
    return ShortcutValues{values[0], values[1], values[2], values[3], values[4]};
}

bool save_shortcut(const ShortcutValues& v) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return false;
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    bool saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                            reinterpret_cast<void**>(&link))) &&
                 SUCCEEDED(link->SetPath(v.target.c_str())) && SUCCEEDED(link->SetArguments(v.arguments.c_str())) &&
                 SUCCEEDED(link->SetWorkingDirectory(v.workdir.c_str())) &&
                 SUCCEEDED(link->SetIconLocation(v.icon.c_str(), 0)) &&
                 SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                 SUCCEEDED(file->Save(v.path.c_str(), TRUE));
    if (file) file->Release();
    if (link) link->Release();
    CoUninitialize();
    return saved;
}

std::string in_ansi_code_page(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
    return bytes;
}

int answer_desktop() {
    bool set = false;
    std::wstring desktop = stand_in::environment(L"TAVRO_STAND_IN_DESKTOP", &set);
    if (!set) {
        wchar_t* known = nullptr;
        if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &known))) desktop = known;
        CoTaskMemFree(known);
    }
    stand_in::write(STD_OUTPUT_HANDLE, in_ansi_code_page(desktop) + "\r\n");
    return 0;
}

int make_shortcut(const std::wstring& script) {
    auto values = parse_script(script);
    if (!values) {
        stand_in::write(STD_ERROR_HANDLE, "stand-in: the script does not follow the shortcut template\r\n");
        return 1;
    }
    std::wstring fail_on = stand_in::environment(L"TAVRO_STAND_IN_SHORTCUT_FAILS");
    if ((!fail_on.empty() && values->path.find(fail_on) != std::wstring::npos) || !save_shortcut(*values)) {
        stand_in::write(STD_ERROR_HANDLE, "\r\nException calling \"Save\": Unable to save shortcut \"" +
                                              in_ansi_code_page(values->path) + "\".\r\n\r\n");
        return 1;
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    auto args = stand_in::arguments(argc, argv);
    stand_in::record("powershell", args);
    bool blocked = false;
    stand_in::environment(L"TAVRO_STAND_IN_POWERSHELL_BLOCKED", &blocked);
    if (blocked) {
        stand_in::write(STD_ERROR_HANDLE, "This program is blocked by group policy.\r\n");
        return 1;
    }
    const std::vector<std::string> desktop_query = {"-NoProfile", "-Command", "[Environment]::GetFolderPath('Desktop')"};
    const std::vector<std::string> script_prefix = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command"};
    if (args == desktop_query) return answer_desktop();
    if (args.size() == 5 && std::equal(script_prefix.begin(), script_prefix.end(), args.begin())) {
        return make_shortcut(argv[5]);
    }
    stand_in::write(STD_ERROR_HANDLE, "stand-in: unexpected PowerShell call\r\n");
    return 1;
}
