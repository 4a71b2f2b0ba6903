#pragma once
// The form's grid: where its labels, fields and sub-forms stand, and which printer it
// offers first. Its caller fills it and wires its handlers.

#include <string>
#include <vector>

#include "environment/printers.h"
#include "gui/widgets.h"

inline constexpr int LABEL_WIDTH_CHARS = 13;
inline constexpr int LOG_BOX_LINES = 5;
inline constexpr char LOG_BOX_BACKGROUND[] = "#f4f4f4";

gui::Cell label_cell(int row);
gui::Cell widget_cell(int row);
gui::Cell check_box_cell(int row);

// One row of four cells: a label and a field, then "암호" and a masked field.
struct SubForm {
    gui::Grid* frame;
    gui::Field* name;
    gui::Field* password;
};

// Adds a sub-form in row `row`, placed and then hidden (showing it brings it back there).
SubForm add_sub_form(gui::Grid& grid, int row, const char* name_label);

// The printer the form selects at start: the first whose name says RICOH, else the
// first of the list. The list must not be empty.
int preferred_printer(const std::vector<PrinterInfo>& printers);
