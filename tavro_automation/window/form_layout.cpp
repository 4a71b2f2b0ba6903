#include "window/form_layout.h"

#include <algorithm>
#include <cctype>

using gui::Align;
using gui::Cell;

namespace {

constexpr int SUB_FORM_FIELD_WIDTH_CHARS = 16;
constexpr int SUB_FORM_NAME_LABELS = 1;  // width group of "ID" and "사용자"

Cell sub_form_cell(int row) {
    return Cell{.row = row, .column = 1, .padding = {0, 2, 0, 2}, .horizontal = Align::Fill};
}

bool names_ricoh(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    return name.find("RICOH") != std::string::npos;
}

}  // namespace

Cell label_cell(int row) {
    return Cell{.row = row, .column = 0, .padding = {0, 4, 0, 4}, .width_chars = LABEL_WIDTH_CHARS};
}

Cell widget_cell(int row) {
    return Cell{.row = row, .column = 1, .padding = {0, 4, 0, 4}, .horizontal = Align::Fill};
}

Cell check_box_cell(int row) {
    return Cell{.row = row, .column = 0, .column_span = 2, .padding = {0, 8, 0, 2}};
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

int preferred_printer(const std::vector<PrinterInfo>& printers) {
    auto ricoh = std::find_if(printers.begin(), printers.end(),
                              [](const PrinterInfo& p) { return names_ricoh(p.Name); });
    return ricoh == printers.end() ? 0 : static_cast<int>(ricoh - printers.begin());
}
