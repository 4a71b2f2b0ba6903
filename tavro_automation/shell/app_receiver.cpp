// The embedded FTP receiver as the window drives it: started once with the form's
// port and folder, restarted only when a folder is chosen with "찾기".
#include "receiver/embedded_ftp.h"
#include "shell/app.h"

void App::start_embedded_ftp(bool system_picks_port) {
    // Arrivals come on the serving thread; the notice is shown from ours.
    auto receiver = std::make_unique<EmbeddedReceiver>(
        log_callback(), [this](const std::string& file_name, const std::filesystem::path& folder) {
            toolkit.post([this, file_name, folder] { notify_arrival(file_name, folder); });
        });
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

void App::choose_ftp_folder() {
    auto folder = root.choose_folder("FTP 저장 폴더 선택", vars.get("ftp_folder"));
    if (!folder) return;
    stop_embedded_ftp();
    vars.set("ftp_folder", *folder);
    start_embedded_ftp();
}
