// Window visibility and the orderly end: hide on close, show from the tray or the
// activation channel, quit from the tray menu.
#include "shell/app.h"

#include <exception>

#include "environment/settings_keys.h"
#include "shell/icon_file.h"
#include "shell/loopback_socket.h"
#include "tray/tray_icon.h"

namespace {

constexpr char CLOSE_NOTICE_TEXT[] =
    "창을 닫아도 Tavro는 알림 영역에서 계속 실행되며 스캔을 받습니다. "
    "끝내려면 알림 영역의 Tavro 아이콘 메뉴에서 \"종료\"를 누르세요.";

}  // namespace

// Throws when the icon cannot be made; the caller's timer call then ends and the
// program runs on without a tray icon.
void App::start_tray() {
    tray::TrayIconOptions tray_options{
        "Tavro",
        "Tavro",
        icon_file(),
        {{"Tavro 열기", [this] { show_window(); }}, {"종료", [this] { quit_app(); }}},
        // The tray's thread never touches the window: each item's call runs on ours.
        [post = gui_poster()](tray::Action action) { post(std::move(action)); },
    };
    tray_icon = options.make_tray_icon ? options.make_tray_icon(std::move(tray_options))
                                       : tray::make_native_tray_icon(std::move(tray_options));
    if (address_repair) offer_address_repair();
}

// Restores a hidden or minimized window, raises it and gives it the keyboard focus.
void App::show_window() { root.present(); }

bool App::tray_usable() const { return tray_icon && tray_icon->usable(); }

// The close button only hides the window; the receiver, the pump and a run go on.
// Without a usable tray icon nothing could bring a hidden window back or quit it (the
// tray failed, has not started yet, or no tray host shows its icon), so closing quits.
void App::close() {
    if (!tray_usable()) {
        quit_app();
        return;
    }
    root.hide();
    tell_where_hidden_tavro_runs();
}

// Once per installation: a first-time user would otherwise take the hidden window for
// the program's end. A settings file that cannot be written only lets the notice come
// again at the next start.
void App::tell_where_hidden_tavro_runs() {
    auto shown = settings.find(CLOSE_NOTICE_SHOWN_KEY);
    if (shown != settings.end() && *shown == true) return;
    settings[CLOSE_NOTICE_SHOWN_KEY] = true;
    tray_icon->notify("Tavro", CLOSE_NOTICE_TEXT, [this] { show_window(); });
    try {
        save_settings(settings);
    } catch (const std::exception&) {
    }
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
