#include "shell/icon_file.h"

#include "platform/paths.h"

std::filesystem::path icon_file() { return platform::program_folder() / "tavro_icon.ico"; }
