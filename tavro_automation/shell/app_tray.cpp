// Window visibility and the orderly end: hide on close, show from the tray or the
// activation channel, quit from the tray menu.
#include "shell/app.h"

#include "shell/icon_file.h"
#include "shell/loopback_socket.h"
#include "tray/tray_icon.h"

// Throws when the icon cannot be made; the caller's timer call then ends and the
// program runs on without a tray icon.
void App::start_tray() {
    tray::TrayIconOptions tray_options{
        "Tavro",
        "Tavro",
        icon_file(),
        {{"Tavro 열기", [this] { show_window(); }}, {"종료", [this] { quit_app(); }}},
        // The tray's thread never touches the window: each item's call runs on ours.
        [this](tray::Action action) { toolkit.post(std::move(action)); },
    };
    tray_icon = options.make_tray_icon ? options.make_tray_icon(std::move(tray_options))
                                       : tray::make_native_tray_icon(std::move(tray_options));
}

// Restores a hidden or minimized window, raises it and gives it the keyboard focus.
void App::show_window() { root.present(); }

// The close button only hides the window; the receiver, the pump and a run go on.
// Without a tray icon nothing could quit a hidden program, so closing quits instead.
void App::close() {
    if (tray_unavailable) {
        quit_app();
        return;
    }
    root.hide();
}

// Stops the services in order and destroys the window; the main loop then returns and
// the process ends with status 0, waiting for no thread (a run in progress is dropped).
void App::quit_app() {
    if (activation_socket) {
        activation_socket->close();
        activation_socket.reset();
    }
    stop_embedded_ftp();
    if (tray_icon) tray_icon->stop();
    root.destroy();
}
