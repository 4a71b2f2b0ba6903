// A press of "추가", "수정" or "삭제": the form becomes one run record, three values
// are remembered, the user confirms, and a worker thread runs the device visit.
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "automation/device_certificate.h"
#include "environment/remembered_certificates.h"
#include "environment/settings.h"
#include "environment/settings_keys.h"
#include "receiver/embedded_ftp.h"
#include "shell/app.h"
#include "window/login_defaults.h"
#include "window/run_request_checks.h"

namespace {

constexpr char NOT_VISITED[] = "복합기에 가지 않았습니다.";
constexpr char SAVE_FAILED[] = "설정 저장 실패: ";
constexpr char SAVE_FAILED_ADVICE[] = "설정 파일을 저장하지 못했습니다. 디스크 공간과 설정 폴더의 쓰기 권한을 확인하세요.";
// Failure reports kept beside the settings: enough for a support case, never a pile.
constexpr std::size_t REPORTS_KEPT = 10;

}  // namespace

void App::start_operation(const std::string& operation) {
    select_operation(operation);
    start();
}

bool App::confirm_run(const std::string& entry_name, const std::string& operation) {
    return root.ask_yes_no(CONFIRM_TITLE, confirm_question(entry_name, operation));
}

void App::start(bool confirmed) {
    // The record is a snapshot of the form as it is now; later edits do not reach it.
    RunValues values;
    values.url = vars.get("url");
    values.entry_name = vars.get("entry_name");
    values.ftp_server = vars.get("ftp_server");
    values.ftp_port = vars.get("ftp_port");
    values.operation = vars.get("operation");
    values.ftp_folder = vars.get("ftp_folder");
    const bool typed_login = login_custom->checked();
    values.login_id = typed_login ? login_id->text() : default_login_id(settings);
    values.login_password = typed_login ? login_password->text() : default_login_password(settings);
    const bool typed_ftp_user = ftp_custom->checked();
    values.ftp_user = typed_ftp_user ? ftp_user->text() : "anonymous";
    values.ftp_password = typed_ftp_user ? ftp_password->text() : "";

    settings[LAST_FTP_SERVER_KEY] = values.ftp_server;
    settings[LAST_ENTRY_NAME_KEY] = values.entry_name;
    settings[FTP_FOLDER_KEY] = values.ftp_folder;
    recent_ftp_server->set_text(values.ftp_server);

    // A failed save ends the request, but says why: otherwise the press would seem to do
    // nothing at all. The map keeps the new values for the next save.
    if (!save_settings_or_say_why()) return;

    if (const auto warning = run_request_warning(values)) {
        root.show_message(gui::MessageKind::Warning, RUN_REQUEST_WARNING_TITLE, *warning);
        return;
    }
    if (!confirmed && !confirm_run(values.entry_name, values.operation)) return;
    // The entry that 추가 or 수정 writes names the form's port; the receiver must be there.
    // The failure line alone would leave open whether the device changed and where the
    // scans go now.
    if (writes_entry(values.operation) && !receiver_follows_port(values.ftp_port)) {
        write_log(ftp_server ? std::string(NOT_VISITED) + " 스캔은 계속 " + ftp_server->address() + ":" +
                                   std::to_string(ftp_server->port()) + "에서 받습니다."
                             : std::string(NOT_VISITED) + " 지금은 스캔을 받는 FTP 서버가 없습니다.");
        return;
    }

    set_operation_buttons_enabled(false);
    WorkerReach reach;
    reach.log = log_callback();
    reach.visit = options.visit;
    reach.visit_options = options.visit_options;
    if (reach.visit_options.report_folder.empty()) reach.visit_options.report_folder = reports_folder();
    if (reach.visit_options.certificates_file.empty())
        reach.visit_options.certificates_file = remembered_certificates_file();
    reach.visit_options.reports_kept = REPORTS_KEPT;
    reach.visit_options.login_from_settings_file = !typed_login && settings.count(DEFAULT_LOGIN_PASSWORD_KEY) > 0;
    // A question dropped unasked (the program quitting, the App gone) breaks the promise: no.
    reach.ask = [post = gui_poster(), this](const std::string& title, const std::string& text) {
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> answered = answer->get_future();
        post([this, answer, title, text] { answer->set_value(root.ask_yes_no(title, text)); });
        try {
            return answered.get();
        } catch (const std::future_error&) {
            return false;
        }
    };
    reach.post = gui_poster();
    reach.finished = [this](bool succeeded, const RunValues& done) {
        if (succeeded) remember_successful_run(done);
        set_operation_buttons_enabled(true);
    };
    try {
        std::thread([values = std::move(values), reach = std::move(reach)]() mutable {
            worker(std::move(values), std::move(reach));
        }).detach();
    } catch (const std::system_error& e) {
        write_log(std::string("오류: 작업 스레드를 시작하지 못했습니다: ") + e.what());
        set_operation_buttons_enabled(true);
    }
}

void App::worker(RunValues values, WorkerReach reach) {
    // The visit's last line tells whether it succeeded. Its dialog handler may log from
    // another thread, so the line is shared and guarded.
    struct LastLine {
        std::mutex lock;
        std::string text;
    };
    auto last = std::make_shared<LastLine>();
    LogCallback log = [to_app = reach.log, last](const std::string& line) {
        {
            std::lock_guard hold(last->lock);
            last->text = line;
        }
        to_app(line);
    };
    // automate reports its own failures; this only keeps an escaped one from leaving
    // the buttons disabled for good.
    try {
        VisitOptions visit_options = reach.visit_options;
        bool certificate_changed = false;
        visit_options.on_certificate_changed = [&certificate_changed] { certificate_changed = true; };
        if (reach.visit)
            reach.visit(values, log);
        else
            automate(values, log, visit_options);
        // The same run again, once, if the user says the device's new certificate is right.
        if (certificate_changed && reach.ask(CERTIFICATE_QUESTION_TITLE, certificate_question(values.url))) {
            visit_options.trust_new_certificate = true;
            automate(values, log, visit_options);
        }
    } catch (const std::exception& e) {
        log(std::string("오류: ") + e.what());
    } catch (...) {
        log("오류: 알 수 없는 오류");
    }
    bool succeeded;
    {
        std::lock_guard hold(last->lock);
        succeeded = last->text == VISIT_SUCCESS_LINE;
    }
    // Only what the next start needs goes back; the passwords stay with this thread.
    RunValues done;
    if (succeeded) {
        done.operation = values.operation;
        done.url = values.url;
        done.entry_name = values.entry_name;
        done.ftp_port = values.ftp_port;
    }
    reach.post([finished = std::move(reach.finished), succeeded, done = std::move(done)] { finished(succeeded, done); });
}

// What the device's entry now holds; a deleted entry that was remembered is forgotten,
// as there is nothing left to repair.
void App::remember_successful_run(const RunValues& values) {
    if (writes_entry(values.operation)) {
        remember_ftp_port(values.ftp_port);
        settings[LAST_DEVICE_URL_KEY] = values.url;
        settings[LAST_DEVICE_ENTRY_NAME_KEY] = values.entry_name;
        // An entry that names this PC again leaves no repair to offer.
        if (holds_address(settings_text(settings, LAST_FTP_SERVER_KEY))) withdraw_address_repair();
    } else if (settings_text(settings, LAST_DEVICE_URL_KEY) == values.url &&
               settings_text(settings, LAST_DEVICE_ENTRY_NAME_KEY) == values.entry_name) {
        settings.erase(LAST_DEVICE_URL_KEY);
        settings.erase(LAST_DEVICE_ENTRY_NAME_KEY);
    } else {
        return;
    }
    // The device just set up sends its scans first, from now on.
    if (ftp_server) ftp_server->set_known_printers(known_printer_hosts());
    save_settings_or_say_why();
}

bool App::save_settings_or_say_why() {
    try {
        save_settings(settings);
        return true;
    } catch (const std::exception& e) {
        write_log(std::string(SAVE_FAILED) + SAVE_FAILED_ADVICE + " (" + e.what() + ")");
        return false;
    }
}

void App::set_operation_buttons_enabled(bool enabled) {
    for (auto& [operation, button] : operation_buttons) button->set_enabled(enabled);
}
