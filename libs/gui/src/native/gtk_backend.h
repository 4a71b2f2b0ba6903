#pragma once
// Private to the GTK3 backend (the *_gtk.cpp files of this folder).
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/toolkit.h"

namespace gui::gtk {

// Runs a callback that came through GLib; nothing may unwind into C code.
void run_guarded(const Callback& call);

void set_accessible_name(GtkWidget* widget, std::string_view name);

// A window's width groups: one horizontal size group per number, made when first used.
// Each widget in a group holds a reference to it, so the window lets go of its own when
// it ends and a group lives on only as long as its widgets.
class WidthGroups {
public:
    WidthGroups() = default;
    WidthGroups(const WidthGroups&) = delete;
    WidthGroups& operator=(const WidthGroups&) = delete;
    ~WidthGroups();
    GtkSizeGroup* group(int number);

private:
    std::map<int, GtkSizeGroup*> groups;
};

// What every widget of the backend shares: its GTK widget (the one a grid holds) and
// its accessible name.
template <class Interface>
class GtkBase : public Interface {
public:
    GtkBase(GtkWidget* widget, std::string name) : widget(widget), name(std::move(name)) {
        set_accessible_name(widget, this->name);
    }
    void set_visible(bool visible) override { gtk_widget_set_visible(widget, visible); }
    bool visible() const override { return gtk_widget_get_visible(widget); }
    void set_enabled(bool enabled) override { gtk_widget_set_sensitive(widget, enabled); }
    bool enabled() const override { return gtk_widget_get_sensitive(widget); }
    std::string accessible_name() const override { return name; }

    GtkWidget* const widget;

private:
    std::string name;
};

// The controls (controls_gtk.cpp).
std::unique_ptr<GtkBase<Label>> make_label(std::string_view text);
std::unique_ptr<GtkBase<Field>> make_field(FieldKind kind, std::string_view name);
std::unique_ptr<GtkBase<ComboBox>> make_combo_box(std::string_view name);
std::unique_ptr<GtkBase<CheckBox>> make_check_box(std::string_view text);
std::unique_ptr<GtkBase<Button>> make_button(std::string_view text);
std::unique_ptr<GtkBase<TextBox>> make_text_box(int lines, std::string_view name);

// A GtkGrid that places its children by their cells (grid_gtk.cpp).
class GtkGridWidget : public GtkBase<Grid> {
public:
    explicit GtkGridWidget(WidthGroups& width_groups);

    Label& add_label(const Cell& cell, std::string_view text) override;
    Field& add_field(const Cell& cell, FieldKind kind, std::string_view name) override;
    ComboBox& add_combo_box(const Cell& cell, std::string_view name) override;
    CheckBox& add_check_box(const Cell& cell, std::string_view text) override;
    Button& add_button(const Cell& cell, std::string_view text) override;
    TextBox& add_text_box(const Cell& cell, int lines, std::string_view name) override;
    Grid& add_grid(const Cell& cell) override;

    void set_column_stretch(int column, int weight) override;
    void set_row_stretch(int row, int weight) override;

private:
    struct Child {
        std::unique_ptr<Widget> owner;
        GtkWidget* widget;
        Cell cell;
    };

    template <class T>
    T& keep(std::unique_ptr<T> made, const Cell& cell);
    void apply_expand(const Child& child);

    WidthGroups& width_groups;  // the window's
    std::vector<Child> children;
    std::map<int, int> column_weights;
    std::map<int, int> row_weights;
};

// Modal dialogs over the owner window, or over none (dialogs_gtk.cpp).
// Their buttons read as labels says.
void show_message_box(GtkWindow* owner, MessageKind kind, std::string_view title, std::string_view text,
                      const ButtonLabels& labels);
bool ask_question(GtkWindow* owner, std::string_view title, std::string_view text, const ButtonLabels& labels);
std::optional<std::string> pick_folder(GtkWindow* owner, std::string_view title, std::string_view start_folder,
                                       const ButtonLabels& labels);

// The main window (window_gtk.cpp).
class MainWindow : public Window {
public:
    // Once the window is destroyed, run() has nothing to wait for.
    virtual bool destroyed() const = 0;
};
std::unique_ptr<MainWindow> make_main_window(Toolkit& toolkit, const ButtonLabels& labels);

}  // namespace gui::gtk
