#include "browser_search.h"

#include "platform/paths.h"

namespace browser::detail {

BrowserSearch search_installed_browser(const std::string& channel) {
    BrowserSearch search;
    std::string path_variable = platform::environment_variable("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    for (const auto& name : posix_browser_names(channel)) {
        search.tried.push_back(name);
        if (auto found = find_on_path(name, path_variable)) {
            search.found = found;
            break;
        }
    }
    if (!search.found) search.tried.push_back("(on PATH " + path_variable + ")");
    return search;
}

}  // namespace browser::detail
