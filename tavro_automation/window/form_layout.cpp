#include "window/form_layout.h"

#include <algorithm>
#include <cctype>

using gui::Align;
using gui::Cell;

namespace {

constexpr int LABEL_WIDTH_CHARS = 13;
constexpr int SUB_FORM_FIELD_WIDTH_CHARS = 16;
constexpr int SUB_FORM_NAME_LABELS = 1;  // width group of "ID" and "사용자"
constexpr int LOG_BOX_LINES = 5;
constexpr char LOG_BOX_BACKGROUND[] = "#f4f4f4";

Cell label_cell(int row) {
    return Cell{.row = row, .column = 0, .padding = {0, 4, 0, 4}, .width_chars = LABEL_WIDTH_CHARS};
}

Cell widget_cell(int row) {
    return Cell{.row = row, .column = 1, .padding = {0, 4, 0, 4}, .horizontal = Align::Fill};
}

Cell check_box_cell(int row) {
    return Cell{.row = row, .column = 0, .column_span = 2, .padding = {0, 8, 0, 2}};
}

Cell sub_form_cell(int row) {
    return Cell{.row = row, .column = 1, .padding = {0, 2, 0, 2}, .horizontal = Align::Fill};
}

bool names_ricoh(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name.find("RICOH") != std::string::npos;
}

// Both sub-forms stand on the same columns: their first labels ("ID", "사용자") share
// one width. The password field takes the rest of the row, so the sub-forms end where
// the fields above them end; where the form is narrower than the row (a wide font, a
// high DPI), it gives up the difference, so no field runs past the form's edge.
SubForm add_sub_form(gui::Grid& grid, int row, const char* name_label) {
    gui::Grid& frame = grid.add_grid(sub_form_cell(row));
    frame.set_column_stretch(3, 1);
    frame.add_label(Cell{.column = 0, .padding = {0, 0, 6, 0}, .width_group = SUB_FORM_NAME_LABELS}, name_label);
    gui::Field& name = frame.add_field(
        Cell{.column = 1, .padding = {0, 0, 8, 0}, .width_chars = SUB_FORM_FIELD_WIDTH_CHARS},
        gui::FieldKind::Plain, name_label);
    frame.add_label(Cell{.column = 2, .padding = {0, 0, 6, 0}}, "암호");
    gui::Field& password = frame.add_field(
        Cell{.column = 3, .horizontal = Align::Fill, .width_chars = SUB_FORM_FIELD_WIDTH_CHARS},
        gui::FieldKind::Masked, "암호");
    // Placed, then taken from view: showing it again brings it back to the same place.
    frame.set_visible(false);
    return {&frame, &name, &password};
}

}  // namespace

FormWidgets lay_out_form(gui::Grid& content) {
    FormWidgets out{};
    // The outer frame, 18 inside the window, holds the form, the folder row and the log.
    content.set_column_stretch(0, 1);
    content.set_row_stretch(0, 1);
    gui::Grid& outer = content.add_grid(
        Cell{.padding = {18, 18, 18, 18}, .horizontal = Align::Fill, .vertical = Align::Fill});
    outer.set_column_stretch(0, 1);
    gui::Grid& form = outer.add_grid(Cell{.row = 0, .horizontal = Align::Fill, .vertical = Align::Start});

    form.add_label(label_cell(0), "복합기");
    out.printer_combo = &form.add_combo_box(widget_cell(0), "복합기");

    const char* field_labels[] = {"주소록 이름", "FTP 서버", "FTP 포트"};
    for (int row = 1; row <= 3; ++row) {
        form.add_label(label_cell(row), field_labels[row - 1]);
        out.run_fields[row - 1] = &form.add_field(widget_cell(row), gui::FieldKind::Plain, field_labels[row - 1]);
    }
    form.set_column_stretch(1, 1);

    form.add_label(label_cell(4), "최근 FTP 서버");
    out.recent_ftp_server = &form.add_field(widget_cell(4), gui::FieldKind::ReadOnly, "최근 FTP 서버");

    out.login_custom = &form.add_check_box(check_box_cell(5), "로그인 정보 직접 입력");
    out.login = add_sub_form(form, 6, "ID");
    out.ftp_custom = &form.add_check_box(check_box_cell(7), "FTP 사용자 직접 입력");
    out.ftp = add_sub_form(form, 8, "사용자");

    form.add_label(label_cell(9), "작업");
    gui::Grid& buttons = form.add_grid(widget_cell(9));
    int column = 0;
    for (const char* operation : {"추가", "수정", "삭제"}) {
        gui::Button& button = buttons.add_button(Cell{.column = column++, .padding = {0, 0, 6, 0}}, operation);
        out.operation_buttons.emplace_back(operation, &button);
    }

    gui::Grid& folder_row = outer.add_grid(
        Cell{.row = 1, .padding = {0, 12, 0, 4}, .horizontal = Align::Fill});
    folder_row.set_column_stretch(1, 1);
    folder_row.add_label(Cell{.column = 0, .width_chars = LABEL_WIDTH_CHARS}, "저장 폴더");
    out.folder = &folder_row.add_field(
        Cell{.column = 1, .padding = {0, 0, 6, 0}, .horizontal = Align::Fill}, gui::FieldKind::Plain, "저장 폴더");
    out.browse = &folder_row.add_button(Cell{.column = 2}, "찾기");

    outer.add_label(Cell{.row = 2, .padding = {0, 0, 0, 4}}, "실행 로그");
    out.log_text = &outer.add_text_box(Cell{.row = 3, .horizontal = Align::Fill, .vertical = Align::Fill},
                                       LOG_BOX_LINES, "실행 로그");
    out.log_text->set_background(LOG_BOX_BACKGROUND);
    out.log_text->set_read_only(true);
    outer.set_row_stretch(3, 1);
    return out;
}

int preferred_printer(const std::vector<PrinterInfo>& printers) {
    auto ricoh = std::find_if(printers.begin(), printers.end(),
                              [](const PrinterInfo& p) { return names_ricoh(p.Name); });
    return ricoh == printers.end() ? 0 : static_cast<int>(ricoh - printers.begin());
}
