// A grid of the Win32 backend: what it adds goes to the host window as a control.
#include "win32_layout_tree.h"

namespace gui::win32 {

Label& Win32Grid::add_label(const Cell& cell, std::string_view text) { return keep(make_label(host, cell, text)); }
Field& Win32Grid::add_field(const Cell& cell, FieldKind kind, std::string_view name) {
    return keep(make_field(host, cell, kind, name));
}
ComboBox& Win32Grid::add_combo_box(const Cell& cell, std::string_view name) {
    return keep(make_combo_box(host, cell, name));
}
CheckBox& Win32Grid::add_check_box(const Cell& cell, std::string_view text) {
    return keep(make_check_box(host, cell, text));
}
Button& Win32Grid::add_button(const Cell& cell, std::string_view text) { return keep(make_button(host, cell, text)); }
TextBox& Win32Grid::add_text_box(const Cell& cell, int lines, std::string_view name) {
    return keep(make_text_box(host, cell, lines, name));
}
Grid& Win32Grid::add_grid(const Cell& cell) {
    auto grid = std::make_unique<Win32Grid>(host, cell);
    Win32Grid& ref = *grid;
    return keep(Made<Grid>{std::move(grid), ref});
}

}  // namespace gui::win32
