// App's constructor and the log channel.
#include "shell/app.h"

#include <chrono>
#include <system_error>

#include "environment/address_changes.h"
#include "receiver/embedded_ftp.h"
#include "shell/icon_file.h"
#include "shell/loopback_socket.h"
#include "tray/tray_icon.h"
#include "window/log_box_line.h"

namespace {

constexpr std::chrono::milliseconds LOG_PUMP_INTERVAL{100};
constexpr std::chrono::milliseconds TRAY_DELAY{200};
constexpr int WINDOW_WIDTH = 440;
constexpr int WINDOW_HEIGHT = 560;

// The call, run on the GUI thread only while the fence is open (it is closed there).
gui::Callback unless_closed(std::shared_ptr<platform::CallFence> fence, gui::Callback call) {
    return [fence = std::move(fence), call = std::move(call)] {
        if (!fence->is_closed()) call();
    };
}

}  // namespace

App::App(gui::Window& root, AppOptions options)
    : root(root), toolkit(root.toolkit()), options(std::move(options)) {
    root.set_title("Tavro");
    root.set_size(WINDOW_WIDTH, WINDOW_HEIGHT);
    // A missing or unreadable icon is no error: the window keeps the toolkit's own.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(icon_file(), ignored)) root.set_icon(icon_file());

    settings = load_settings();
    printers = this->options.printer_query ? this->options.printer_query() : installed_printers();

    build_ui();
    // A remembered port is the one the device's entry names: it is never left to chance.
    start_embedded_ftp(this->options.system_picks_startup_port && !remembered_ftp_port());
    note_address_change();
    watch_addresses();
    start_activation_server();
    toolkit.after(LOG_PUMP_INTERVAL, while_alive([this] { read_logs(); }));
    root.on_close_request([this] { close(); });
    // A tray that cannot be made ends only this call; the program runs on without it.
    toolkit.after(TRAY_DELAY, while_alive([this] {
        try {
            start_tray();
        } catch (...) {
        }
    }));
}

// The program never destroys its App (its threads end with the process); tests do, and
// then nothing may keep serving for a destroyed App: the fence goes first, so no thread
// logs or posts into it any more, and no timer or posted call runs for it.
App::~App() {
    alive->close();
    address_watch.reset();
    if (activation_socket) activation_socket->close();
    if (tray_icon) tray_icon->stop();
    stop_embedded_ftp();
}

void App::write_log(const std::string& message) { logs.push(message); }

LogCallback App::log_callback() {
    return [fence = alive, this](const std::string& message) { fence->run([&] { write_log(message); }); };
}

gui::Callback App::while_alive(gui::Callback call) const { return unless_closed(alive, std::move(call)); }

std::function<void(gui::Callback)> App::gui_poster() const {
    return [fence = alive, kit = &toolkit](gui::Callback call) {
        fence->run([&] { kit->post(unless_closed(fence, std::move(call))); });
    };
}

void App::read_logs() {
    bool appended = false;
    while (auto message = logs.pop()) {
        log_text->append(log_box_line(*message) + "\n");
        appended = true;
    }
    if (appended) log_text->scroll_to_end();
    toolkit.after(LOG_PUMP_INTERVAL, while_alive([this] { read_logs(); }));
}
