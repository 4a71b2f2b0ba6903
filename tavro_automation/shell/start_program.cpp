#include "shell/start_program.h"

#include <algorithm>

bool has_startup_switch(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), "--startup") != arguments.end();
}

std::unique_ptr<App> start_program(gui::Toolkit& toolkit, const std::vector<std::string>& arguments,
                                   AppOptions options) {
    gui::Window& root = toolkit.create_window();
    auto app = std::make_unique<App>(root, std::move(options));
    // A new window is not mapped yet, so with --startup it never reaches the screen.
    if (!has_startup_switch(arguments)) root.show();
    return app;
}

int run_program(gui::Toolkit& toolkit, const std::vector<std::string>& arguments, AppOptions options) {
    auto app = start_program(toolkit, arguments, std::move(options));
    toolkit.run();
    // Threads still running (a run, the receiver) end with the process; App is left
    // alive on purpose so that none of them meets a destroyed object.
    (void)app.release();
    return 0;
}
