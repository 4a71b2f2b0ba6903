// The form's values and handlers: what it starts with, and what each of its widgets does.
#include "environment/settings.h"
#include "environment/settings_keys.h"
#include "shell/app.h"
#include "window/device_address.h"
#include "window/form_layout.h"
#include "window/login_defaults.h"

// Lays out the form (window/form_layout.h), then fills it and wires its handlers.
void App::build_ui() {
    const FormWidgets form = lay_out_form(root.content());

    printer_combo = form.printer_combo;
    printer_combo->on_selected([this] {
        on_printer_selected();
        follow_printer_route();
    });
    std::vector<std::string> items;
    for (const auto& printer : printers) items.push_back(printer.Name + " (" + printer.IP + ")");
    printer_combo->set_items(items);
    if (!printers.empty()) {
        const int index = preferred_printer(printers);
        printer_combo->select(index);
        printer_var = items[static_cast<std::size_t>(index)];
    }

    vars.add("url", options.device_host.empty() ? DEFAULT_URL : device_url(default_device_host()));
    // The list is read once, at start: only a printer installed before the next start changes it.
    if (printers.empty())
        write_log("설치된 복합기가 없어 기본 주소 " + vars.get("url") +
                  " 에 있는 복합기로 작업합니다. 다른 복합기를 쓰려면 이 PC에 그 복합기를 프린터로 설치한 뒤 "
                  "Tavro를 다시 시작하세요.");

    const char* field_keys[] = {"entry_name", "ftp_server", "ftp_port"};
    vars.add("entry_name", settings_text(settings, LAST_ENTRY_NAME_KEY));
    // The address the chosen printer will reach this PC on, as a pick of it would give.
    ftp_server_by_program = address_towards_device();
    vars.add("ftp_server", ftp_server_by_program);
    vars.add("ftp_port", remembered_ftp_port().value_or(options.startup_port));
    for (int i = 0; i < 3; ++i) vars.bind(field_keys[i], *form.run_fields[i]);
    if (!printers.empty()) on_printer_selected();

    recent_ftp_server = form.recent_ftp_server;
    recent_ftp_server->set_text(settings_text(settings, LAST_FTP_SERVER_KEY));

    login_custom = form.login_custom;
    login_custom->on_toggled([this] { toggle_login_fields(); });
    login_frame = form.login.frame;
    login_id = form.login.name;
    login_password = form.login.password;
    login_id->set_text(default_login_id(settings));

    ftp_custom = form.ftp_custom;
    ftp_custom->on_toggled([this] { toggle_ftp_fields(); });
    ftp_frame = form.ftp.frame;
    ftp_user = form.ftp.name;
    ftp_password = form.ftp.password;
    ftp_user->set_text("anonymous");

    vars.add("operation", "추가");
    for (const auto& [operation, button] : form.operation_buttons)
        button->on_press([this, operation = operation] { start_operation(operation); });
    operation_buttons = form.operation_buttons;
    select_operation("추가");

    vars.add("ftp_folder", settings_text(settings, FTP_FOLDER_KEY, default_receive_folder()));
    vars.bind("ftp_folder", *form.folder);
    form.browse->on_press([this] { choose_ftp_folder(); });

    log_text = form.log_text;
}

void App::on_printer_selected() {
    int index = printer_combo->selected_index();
    if (index < 0 || index >= static_cast<int>(printers.size())) return;
    printer_var = printer_combo->items()[static_cast<std::size_t>(index)];
    vars.set("url", device_url(printers[static_cast<std::size_t>(index)].IP));
}

void App::select_operation(const std::string& operation) { vars.set("operation", operation); }

// Hiding keeps what was typed; whether it is used is decided by the flag at the press.
void App::toggle_login_fields() { login_frame->set_visible(login_custom->checked()); }

void App::toggle_ftp_fields() { ftp_frame->set_visible(ftp_custom->checked()); }
