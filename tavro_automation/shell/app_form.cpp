// The form inside the main window: printer choice, the values of a run, the two
// optional sub-forms, the operation buttons, the receive folder and the log box.
#include "environment/settings.h"
#include "environment/settings_keys.h"
#include "shell/app.h"
#include "window/device_address.h"
#include "window/form_layout.h"
#include "window/login_defaults.h"

using gui::Align;
using gui::Cell;

void App::build_ui() {
    // The outer frame, 18 inside the window, holds the form, the folder row and the log.
    gui::Grid& content = root.content();
    content.set_column_stretch(0, 1);
    content.set_row_stretch(0, 1);
    gui::Grid& outer = content.add_grid(
        Cell{.padding = {18, 18, 18, 18}, .horizontal = Align::Fill, .vertical = Align::Fill});
    outer.set_column_stretch(0, 1);
    gui::Grid& form = outer.add_grid(Cell{.row = 0, .horizontal = Align::Fill, .vertical = Align::Start});

    form.add_label(label_cell(0), "복합기");
    printer_combo = &form.add_combo_box(widget_cell(0), "복합기");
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

    const char* field_labels[] = {"주소록 이름", "FTP 서버", "FTP 포트"};
    const char* field_keys[] = {"entry_name", "ftp_server", "ftp_port"};
    vars.add("entry_name", settings_text(settings, LAST_ENTRY_NAME_KEY));
    // The address the chosen printer will reach this PC on, as a pick of it would give.
    ftp_server_by_program = address_towards_device();
    vars.add("ftp_server", ftp_server_by_program);
    vars.add("ftp_port", remembered_ftp_port().value_or(options.startup_port));
    for (int row = 1; row <= 3; ++row) {
        form.add_label(label_cell(row), field_labels[row - 1]);
        gui::Field& field = form.add_field(widget_cell(row), gui::FieldKind::Plain, field_labels[row - 1]);
        vars.bind(field_keys[row - 1], field);
    }

    form.set_column_stretch(1, 1);
    if (!printers.empty()) on_printer_selected();

    form.add_label(label_cell(4), "최근 FTP 서버");
    recent_ftp_server = &form.add_field(widget_cell(4), gui::FieldKind::ReadOnly, "최근 FTP 서버");
    recent_ftp_server->set_text(settings_text(settings, LAST_FTP_SERVER_KEY));

    login_custom = &form.add_check_box(check_box_cell(5), "로그인 정보 직접 입력");
    login_custom->on_toggled([this] { toggle_login_fields(); });
    SubForm login = add_sub_form(form, 6, "ID");
    login_frame = login.frame;
    login_id = login.name;
    login_password = login.password;
    login_id->set_text(default_login_id(settings));

    ftp_custom = &form.add_check_box(check_box_cell(7), "FTP 사용자 직접 입력");
    ftp_custom->on_toggled([this] { toggle_ftp_fields(); });
    SubForm ftp = add_sub_form(form, 8, "사용자");
    ftp_frame = ftp.frame;
    ftp_user = ftp.name;
    ftp_password = ftp.password;
    ftp_user->set_text("anonymous");

    form.add_label(label_cell(9), "작업");
    vars.add("operation", "추가");
    gui::Grid& buttons = form.add_grid(widget_cell(9));
    int column = 0;
    for (const char* operation : {"추가", "수정", "삭제"}) {
        gui::Button& button = buttons.add_button(Cell{.column = column++, .padding = {0, 0, 6, 0}}, operation);
        button.on_press([this, operation] { start_operation(operation); });
        operation_buttons.emplace_back(operation, &button);
    }
    select_operation("추가");

    gui::Grid& folder_row = outer.add_grid(
        Cell{.row = 1, .padding = {0, 12, 0, 4}, .horizontal = Align::Fill});
    folder_row.set_column_stretch(1, 1);
    folder_row.add_label(Cell{.column = 0, .width_chars = LABEL_WIDTH_CHARS}, "저장 폴더");
    gui::Field& folder = folder_row.add_field(
        Cell{.column = 1, .padding = {0, 0, 6, 0}, .horizontal = Align::Fill}, gui::FieldKind::Plain, "저장 폴더");
    vars.add("ftp_folder", settings_text(settings, FTP_FOLDER_KEY, default_receive_folder()));
    vars.bind("ftp_folder", folder);
    gui::Button& browse = folder_row.add_button(Cell{.column = 2}, "찾기");
    browse.on_press([this] { choose_ftp_folder(); });

    outer.add_label(Cell{.row = 2, .padding = {0, 0, 0, 4}}, "실행 로그");
    log_text = &outer.add_text_box(Cell{.row = 3, .horizontal = Align::Fill, .vertical = Align::Fill},
                                   LOG_BOX_LINES, "실행 로그");
    log_text->set_background(LOG_BOX_BACKGROUND);
    log_text->set_read_only(true);
    outer.set_row_stretch(3, 1);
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
