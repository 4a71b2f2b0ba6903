// Window visibility and the orderly end: hide on close, show from the tray or the
// activation channel, quit from the tray menu.
#include "shell/app.h"

void App::start_tray() {}

void App::show_window() { root.present(); }

// The close button only hides the window; the receiver, the pump and a run go on.
void App::close() { root.hide(); }

void App::quit_app() {
    stop_embedded_ftp();
    root.destroy();
}
