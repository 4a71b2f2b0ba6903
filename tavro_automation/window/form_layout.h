#pragma once
// The form inside the main window: printer choice, the values of a run, the two optional
// sub-forms, the operation buttons, the receive folder and the log box, laid out empty.
// Its caller fills it and wires its handlers.

#include <string>
#include <utility>
#include <vector>

#include "environment/printers.h"
#include "gui/widgets.h"

// One row of four cells: a label and a field, then "암호" and a masked field.
struct SubForm {
    gui::Grid* frame;
    gui::Field* name;
    gui::Field* password;
};

struct FormWidgets {
    gui::ComboBox* printer_combo;
    // "주소록 이름", "FTP 서버", "FTP 포트", in this order.
    gui::Field* run_fields[3];
    gui::Field* recent_ftp_server;
    gui::CheckBox* login_custom;
    SubForm login;  // hidden
    gui::CheckBox* ftp_custom;
    SubForm ftp;  // hidden
    // "추가", "수정", "삭제", in this order.
    std::vector<std::pair<std::string, gui::Button*>> operation_buttons;
    gui::Field* folder;
    gui::Button* browse;
    gui::TextBox* log_text;  // read-only
};

// Adds the form to the window's content grid, in the order of the keyboard's tab order.
FormWidgets lay_out_form(gui::Grid& content);

// The printer the form selects at start: the first whose name says RICOH, else the
// first of the list. The list must not be empty.
int preferred_printer(const std::vector<PrinterInfo>& printers);
