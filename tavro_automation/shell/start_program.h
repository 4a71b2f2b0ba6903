#pragma once
// The start of Tavro after the single-instance guard: the window, the App, and with
// --startup a window that is never shown.

#include <memory>
#include <string>
#include <vector>

#include "gui/toolkit.h"
#include "shell/app.h"

// True when one argument is exactly "--startup" (letter case included).
bool has_startup_switch(const std::vector<std::string>& arguments);

// Creates the root window and the App; shows the window unless --startup is given.
// The caller then runs the toolkit's main loop.
std::unique_ptr<App> start_program(gui::Toolkit& toolkit, const std::vector<std::string>& arguments,
                                   AppOptions options = {});

// start_program, then the main loop until quit. Exit status 0.
int run_program(gui::Toolkit& toolkit, const std::vector<std::string>& arguments, AppOptions options = {});
