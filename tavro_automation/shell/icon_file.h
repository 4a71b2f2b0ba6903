#pragma once

#include <filesystem>

// "tavro_icon.ico" beside the program: the window's and the tray's icon.
std::filesystem::path icon_file();
