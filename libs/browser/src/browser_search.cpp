#include "browser_search.h"

#include "browser/browser.h"
#include "platform/paths.h"

namespace browser::detail {

namespace {

struct WindowsInstall {
    const char* folder;  // under the installation roots
    const char* executable;
};

std::optional<WindowsInstall> windows_install(const std::string& channel) {
    if (channel == "msedge") return WindowsInstall{"Microsoft\\Edge\\Application", "msedge.exe"};
    if (channel == "chrome") return WindowsInstall{"Google\\Chrome\\Application", "chrome.exe"};
    if (channel == "chromium") return WindowsInstall{"Chromium\\Application", "chrome.exe"};
    return std::nullopt;
}

}  // namespace

std::string windows_app_path_name(const std::string& channel) {
    auto install = windows_install(channel);
    return install ? install->executable : "";
}

std::vector<std::string> windows_browser_candidates(const std::string& channel,
                                                    const std::vector<std::string>& app_path_values,
                                                    const EnvironmentLookup& environment) {
    std::vector<std::string> out;
    for (std::string value : app_path_values) {
        // The registry's default value may be quoted.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!value.empty()) out.push_back(value);
    }
    auto install = windows_install(channel);
    if (!install) return out;
    for (const char* root : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
        auto base = environment(root);
        if (!base || base->empty()) continue;
        std::string folder = *base;
        if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
        std::string candidate = folder + install->folder + "\\" + install->executable;
        if (std::find(out.begin(), out.end(), candidate) == out.end()) out.push_back(candidate);
    }
    return out;
}

std::vector<std::string> posix_browser_names(const std::string& channel) {
    std::vector<std::string> chromium = {"chromium", "chromium-browser"};
    std::vector<std::string> chrome = {"google-chrome-stable", "google-chrome"};
    std::vector<std::string> out;
    auto add = [&out](const std::vector<std::string>& names) { out.insert(out.end(), names.begin(), names.end()); };
    if (channel == "msedge") {
        add({"microsoft-edge-stable", "microsoft-edge"});
        add(chromium);
        add(chrome);
    } else if (channel == "chrome") {
        add(chrome);
        add(chromium);
    } else {
        add(chromium);
        add(chrome);
    }
    return out;
}

std::optional<std::filesystem::path> find_on_path(const std::string& name, const std::string& path_variable) {
    std::size_t start = 0;
    while (start <= path_variable.size()) {
        std::size_t end = path_variable.find(':', start);
        if (end == std::string::npos) end = path_variable.size();
        std::string folder = path_variable.substr(start, end - start);
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            auto status = std::filesystem::status(candidate, error);
            if (!error && std::filesystem::is_regular_file(status) &&
                (status.permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::filesystem::path find_browser(const std::string& channel, const std::filesystem::path& explicit_path) {
    auto must_exist = [](const std::filesystem::path& path, const std::string& source) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            throw BrowserNotFound("browser not found: " + platform::path_to_utf8(path) + " (given by " + source +
                        ") is not a file");
        return path;
    };
    if (!explicit_path.empty()) return must_exist(explicit_path, "the launch option");
    if (auto variable = platform::environment_variable("TAVRO_BROWSER"); variable && !variable->empty())
        return must_exist(platform::utf8_to_path(*variable), "TAVRO_BROWSER");
    BrowserSearch search = search_installed_browser(channel);
    if (search.found) return *search.found;
    // One place and the count of the others: the text is read in a line of a log box.
    std::string tried = search.tried.empty() ? "nowhere" : search.tried.front();
    if (search.tried.size() > 1) tried += " and " + std::to_string(search.tried.size() - 1) + " other places";
    throw BrowserNotFound("browser not found for channel \"" + channel + "\"; looked at " + tried);
}

}  // namespace browser::detail
