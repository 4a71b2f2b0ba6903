// A grid of the GTK3 backend: a GtkGrid whose children take their cell's margins,
// alignment, width group and stretch.
#include "gtk_backend.h"

namespace gui::gtk {
namespace {

GtkAlign gtk_align(Align align) {
    switch (align) {
    case Align::Start: return GTK_ALIGN_START;
    case Align::Center: return GTK_ALIGN_CENTER;
    case Align::Fill: return GTK_ALIGN_FILL;
    }
    return GTK_ALIGN_START;
}

}  // namespace

WidthGroups::~WidthGroups() {
    for (auto& [number, group] : groups) g_object_unref(group);
}

GtkSizeGroup* WidthGroups::group(int number) {
    auto& found = groups[number];
    if (!found) found = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
    return found;
}

GtkGridWidget::GtkGridWidget(WidthGroups& width_groups)
    : GtkBase(gtk_grid_new(), std::string()), width_groups(width_groups) {}

template <class T>
T& GtkGridWidget::keep(std::unique_ptr<T> made, const Cell& cell) {
    T& ref = *made;
    GtkWidget* child = made->widget;
    gtk_widget_set_margin_start(child, cell.padding.left);
    gtk_widget_set_margin_top(child, cell.padding.top);
    gtk_widget_set_margin_end(child, cell.padding.right);
    gtk_widget_set_margin_bottom(child, cell.padding.bottom);
    gtk_widget_set_halign(child, gtk_align(cell.horizontal));
    gtk_widget_set_valign(child, gtk_align(cell.vertical));
    if (cell.width_group) gtk_size_group_add_widget(width_groups.group(cell.width_group), child);
    gtk_grid_attach(GTK_GRID(widget), child, cell.column, cell.row, cell.column_span, cell.row_span);
    gtk_widget_show(child);
    children.push_back({std::move(made), child, cell});
    apply_expand(children.back());
    return ref;
}

void GtkGridWidget::apply_expand(const Child& child) {
    auto stretches = [](const std::map<int, int>& weights, int first, int span) {
        for (int i = first; i < first + span; ++i) {
            auto found = weights.find(i);
            if (found != weights.end() && found->second > 0) return true;
        }
        return false;
    };
    gtk_widget_set_hexpand(child.widget, stretches(column_weights, child.cell.column, child.cell.column_span));
    gtk_widget_set_vexpand(child.widget, stretches(row_weights, child.cell.row, child.cell.row_span));
}

Label& GtkGridWidget::add_label(const Cell& cell, std::string_view text) {
    auto& label = keep(make_label(text), cell);
    if (cell.width_chars > 0) gtk_label_set_width_chars(GTK_LABEL(label.widget), cell.width_chars);
    return label;
}
Field& GtkGridWidget::add_field(const Cell& cell, FieldKind kind, std::string_view name) {
    auto& field = keep(make_field(kind, name), cell);
    if (cell.width_chars > 0) gtk_entry_set_width_chars(GTK_ENTRY(field.widget), cell.width_chars);
    return field;
}
ComboBox& GtkGridWidget::add_combo_box(const Cell& cell, std::string_view name) {
    return keep(make_combo_box(name), cell);
}
CheckBox& GtkGridWidget::add_check_box(const Cell& cell, std::string_view text) {
    return keep(make_check_box(text), cell);
}
Button& GtkGridWidget::add_button(const Cell& cell, std::string_view text) { return keep(make_button(text), cell); }
TextBox& GtkGridWidget::add_text_box(const Cell& cell, int lines, std::string_view name) {
    return keep(make_text_box(lines, name), cell);
}
Grid& GtkGridWidget::add_grid(const Cell& cell) { return keep(std::make_unique<GtkGridWidget>(width_groups), cell); }

// GtkGrid gives spare room to the columns and rows that hold an expanding child.
void GtkGridWidget::set_column_stretch(int column, int weight) {
    column_weights[column] = weight;
    for (auto& child : children) apply_expand(child);
}
void GtkGridWidget::set_row_stretch(int row, int weight) {
    row_weights[row] = weight;
    for (auto& child : children) apply_expand(child);
}

}  // namespace gui::gtk
