// The embedded FTP receiver as the window drives it: started with the form's port and
// folder, restarted when a folder is chosen with "찾기" and when 추가 or 수정 is about
// to give the device another port.
#include "environment/settings.h"
#include "environment/settings_keys.h"
#include "receiver/embedded_ftp.h"
#include "receiver/port_number.h"
#include "shell/app.h"
#include "window/device_address.h"

std::unique_ptr<EmbeddedReceiver> App::make_receiver() {
    // Arrivals come on the serving thread; the notice is shown from ours.
    auto receiver = std::make_unique<EmbeddedReceiver>(
        log_callback(), [post = gui_poster(), this](const std::string& file_name, const std::filesystem::path& folder) {
            post([this, file_name, folder] { notify_arrival(file_name, folder); });
        });
    receiver->set_known_printers(known_printer_hosts());
    return receiver;
}

std::vector<std::string> App::known_printer_hosts() const {
    std::vector<std::string> hosts;
    for (const auto& printer : printers) hosts.push_back(printer.IP);
    const std::string remembered = settings_text(settings, LAST_DEVICE_URL_KEY);
    if (!remembered.empty()) hosts.push_back(device_host(remembered));
    return hosts;
}

void App::start_embedded_ftp(bool system_picks_port) {
    auto receiver = make_receiver();
    // Both starts log the outcome either way.
    bool started = system_picks_port ? receiver->start_on_any_port(vars.get("ftp_folder"), vars.get("ftp_server"))
                                     : receiver->start(vars.get("ftp_port"), vars.get("ftp_folder"), vars.get("ftp_server"));
    if (!started) return;
    if (system_picks_port) vars.set("ftp_port", std::to_string(receiver->port()));
    ftp_server = std::move(receiver);
}

void App::stop_embedded_ftp() {
    if (!ftp_server) return;
    ftp_server->stop();
    ftp_server.reset();
}

// The receiver moves only once the new one serves: a folder or port that cannot be had
// leaves the scans going where they went, and the form and the settings say so. The
// chosen folder is remembered at once, so the next start serves it too.
void App::choose_ftp_folder() {
    auto chosen = root.choose_folder("FTP 저장 폴더 선택", vars.get("ftp_folder"));
    if (!chosen) return;
    auto receiver = make_receiver();
    const bool usable = receiver->folder_usable(*chosen);
    if (usable) {
        // One port cannot be bound twice: it is given up and bound again at once, with
        // the folder known to be usable.
        const auto wanted = port_number(vars.get("ftp_port"));
        if (ftp_server && wanted && *wanted == ftp_server->port()) stop_embedded_ftp();
        if (receiver->start(vars.get("ftp_port"), *chosen, vars.get("ftp_server"))) {
            stop_embedded_ftp();
            ftp_server = std::move(receiver);
            vars.set("ftp_folder", *chosen);
            remember_receive_folder(*chosen);
            return;
        }
    }
    if (ftp_server) {
        vars.set("ftp_folder", ftp_server->folder());
        write_log("수신 폴더를 바꾸지 않았습니다. 스캔은 계속 " + ftp_server->folder() + "에 저장됩니다.");
        return;
    }
    // Nothing serves now: the folder waits for the next start that can serve it.
    vars.set("ftp_folder", *chosen);
    if (usable) remember_receive_folder(*chosen);
}

void App::remember_receive_folder(const std::string& folder) {
    settings[FTP_FOLDER_KEY] = folder;
    save_settings_or_say_why();
}

// The device's entry is about to name the form's port: a receiver left on another one
// would leave every scan unanswered while the visit reports success. The new port is
// bound before the old receiver stops, so a port that cannot be had changes nothing.
bool App::receiver_follows_port(const std::string& port_text) {
    const auto wanted = port_number(port_text);
    if (ftp_server && wanted && ftp_server->port() == *wanted) return true;
    auto receiver = make_receiver();
    if (!receiver->start(port_text, vars.get("ftp_folder"), vars.get("ftp_server"))) return false;
    stop_embedded_ftp();
    ftp_server = std::move(receiver);
    return true;
}

std::optional<std::string> App::remembered_ftp_port() const {
    const std::string stored = settings_text(settings, FTP_PORT_KEY);
    const auto port = port_number(stored);
    if (!port) return std::nullopt;
    return std::to_string(*port);
}

void App::remember_ftp_port(const std::string& port_text) {
    if (auto port = port_number(port_text)) settings[FTP_PORT_KEY] = std::to_string(*port);
}
