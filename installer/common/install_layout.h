#pragma once
// The installation layout that the installer creates and the uninstaller removes:
// every name and path both of them must agree on.

#include <filesystem>
#include <string>

namespace setup {

constexpr const char* APP_FILE_NAME = "Tavro.exe";
constexpr const char* UNINSTALLER_FILE_NAME = "uninstall.exe";
constexpr const char* ICON_FILE_NAME = "tavro_icon.ico";
constexpr const char* SHORTCUT_FILE_NAME = "Tavro.lnk";
constexpr const char* INSTALL_FOLDER_NAME = "Tavro";
constexpr const char* PROGRAM_FILES_FALLBACK = "C:\\Program Files";
// Under APPDATA: the current user's logon Startup folder.
constexpr const char* STARTUP_FOLDER_IN_APPDATA = "Microsoft\\Windows\\Start Menu\\Programs\\Startup";
// Two inbound rules carry this name: TCP port 21, and TCP for the installed Tavro.exe.
constexpr const char* FIREWALL_RULE_NAME = "Tavro FTP";
constexpr const char* FIREWALL_PORT = "21";
// Under HKEY_LOCAL_MACHINE, 64-bit view.
constexpr const char* UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tavro";
// Values of that key naming the shortcuts the last install made: the next install and the
// uninstaller, maybe run by another account, find them there.
constexpr const char* DESKTOP_SHORTCUT_VALUE = "TavroDesktopShortcut";
constexpr const char* STARTUP_SHORTCUT_VALUE = "TavroStartupShortcut";

// PROGRAMFILES joined with "Tavro"; "C:\Program Files" stands in when the variable is
// unset or empty (an empty one would make the folder relative to wherever we run).
std::filesystem::path default_install_dir();

}  // namespace setup
