#pragma once
// Where the browser of a channel is looked for. The candidate lists are plain functions
// of the environment, so the Windows search can be checked on any platform.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace browser::detail {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// Windows: the App Paths registry values first (as given), then the usual installation
// folders under Program Files (x86), Program Files and LOCALAPPDATA. Paths as UTF-8.
std::vector<std::string> windows_browser_candidates(const std::string& channel,
                                                    const std::vector<std::string>& app_path_values,
                                                    const EnvironmentLookup& environment);
// The executable name whose App Paths entry names the channel's browser ("msedge.exe").
std::string windows_app_path_name(const std::string& channel);

// Linux: program names looked up on PATH, in order. Edge first for "msedge", then
// Chromium and Chrome as the fallback.
std::vector<std::string> posix_browser_names(const std::string& channel);
// The first PATH folder holding an executable of that name.
std::optional<std::filesystem::path> find_on_path(const std::string& name, const std::string& path_variable);

struct BrowserSearch {
    std::optional<std::filesystem::path> found;
    std::vector<std::string> tried;  // names and places, for the error text
};

// The platform's search (twins).
BrowserSearch search_installed_browser(const std::string& channel);

// Explicit path (option, then TAVRO_BROWSER) or the search; throws Error naming what was tried.
std::filesystem::path find_browser(const std::string& channel, const std::filesystem::path& explicit_path);

}  // namespace browser::detail
