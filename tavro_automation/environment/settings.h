#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The settings map: keys keep the order in which the file held them, new keys follow
// in the order first set. Every key read from the file stays, used or not.
using SettingsMap = nlohmann::ordered_json;

// "tavro_settings.json" in the folder "Tavro" under LOCALAPPDATA when that variable is
// present (even empty); otherwise under the program's folder on Windows, and under
// $XDG_CONFIG_HOME (default ~/.config) on Linux. Worked out once, as the program starts.
// Tests may point it elsewhere before they construct anything that reads it.
extern std::filesystem::path SETTINGS_FILE;

std::filesystem::path settings_file_location();

// The map read from the file; an empty map, silently, when the file is absent or
// unreadable, starts with a byte-order mark, is not UTF-8 or not JSON, nests arrays and
// objects more than 256 levels deep, or its top level is not an object. The file is
// never touched.
SettingsMap load_settings(const std::filesystem::path& file = SETTINGS_FILE);

// Writes the map in the settings format, creating the folder chain and replacing the
// file in one step. Throws std::runtime_error naming the file and the reason.
void save_settings(const SettingsMap& settings, const std::filesystem::path& file = SETTINGS_FILE);

// The exact bytes of the file: two-space indentation, CR LF, UTF-8 as itself,
// no line break after the closing brace.
std::string format_settings(const SettingsMap& settings);

// The text under key, or fallback when the key is absent or does not hold text.
std::string settings_text(const SettingsMap& settings, std::string_view key, std::string_view fallback = "");

// The folder "reports" beside the settings file: failed visits leave their reports there.
std::filesystem::path reports_folder();

// "C:\Scan" on Windows, ~/Scan on Linux.
std::string default_receive_folder();
