#include "environment/settings.h"

#include "platform/paths.h"

std::filesystem::path settings_file_location() {
    std::filesystem::path base;
    if (auto local = platform::environment_variable("LOCALAPPDATA")) {
        base = *local;
    } else if (auto config = platform::environment_variable("XDG_CONFIG_HOME"); config && !config->empty()) {
        base = *config;
    } else {
        base = std::filesystem::path(platform::environment_variable("HOME").value_or(".")) / ".config";
    }
    return base / "Tavro" / "tavro_settings.json";
}

std::string default_receive_folder() {
    return (std::filesystem::path(platform::environment_variable("HOME").value_or(".")) / "Scan").string();
}
