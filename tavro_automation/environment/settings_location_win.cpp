#include "environment/settings.h"

#include "platform/paths.h"

std::filesystem::path settings_file_location() {
    auto local = platform::environment_variable("LOCALAPPDATA");
    std::filesystem::path base = local ? platform::utf8_to_path(*local) : platform::program_folder();
    return base / L"Tavro" / L"tavro_settings.json";
}

std::string default_receive_folder() { return "C:\\Scan"; }
