// The GTK3 backend: GtkGrid for the layout, GtkEntry, GtkComboBoxText, GtkCheckButton,
// GtkButton, GtkTextView, GtkMessageDialog and GtkFileChooserDialog; g_idle_add and
// g_timeout_add (both safe from any thread) for posting and timers.
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/message_box.h"
#include "gui/toolkit.h"

namespace gui {
namespace {

// Runs a callback that came through GLib; nothing may unwind into C code.
void run_guarded(const Callback& call) {
    try {
        if (call) call();
    } catch (...) {
    }
}

// A window's width groups: one horizontal size group per number, made when first used.
// Each widget in a group holds a reference to it, so the window lets go of its own when
// it ends and a group lives on only as long as its widgets.
class WidthGroups {
public:
    WidthGroups() = default;
    WidthGroups(const WidthGroups&) = delete;
    WidthGroups& operator=(const WidthGroups&) = delete;
    ~WidthGroups() {
        for (auto& [number, group] : groups) g_object_unref(group);
    }
    GtkSizeGroup* group(int number) {
        auto& found = groups[number];
        if (!found) found = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
        return found;
    }

private:
    std::map<int, GtkSizeGroup*> groups;
};

GtkAlign gtk_align(Align align) {
    switch (align) {
    case Align::Start: return GTK_ALIGN_START;
    case Align::Center: return GTK_ALIGN_CENTER;
    case Align::Fill: return GTK_ALIGN_FILL;
    }
    return GTK_ALIGN_START;
}

void set_accessible_name(GtkWidget* widget, std::string_view name) {
    if (name.empty()) return;
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (accessible) atk_object_set_name(accessible, std::string(name).c_str());
}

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

class GtkLabelWidget : public GtkBase<Label> {
public:
    explicit GtkLabelWidget(std::string_view text)
        : GtkBase(gtk_label_new(std::string(text).c_str()), std::string(text)) {
        gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
    }
    std::string text() const override { return gtk_label_get_text(GTK_LABEL(widget)); }
};

class GtkFieldWidget : public GtkBase<Field> {
public:
    GtkFieldWidget(FieldKind kind, std::string_view name) : GtkBase(gtk_entry_new(), std::string(name)) {
        if (kind == FieldKind::Masked) {
            gtk_entry_set_visibility(GTK_ENTRY(widget), FALSE);
            gtk_entry_set_invisible_char(GTK_ENTRY(widget), '*');
        }
        // Read-only keeps the text selectable and copyable.
        if (kind == FieldKind::ReadOnly) gtk_editable_set_editable(GTK_EDITABLE(widget), FALSE);
    }
    std::string text() const override { return gtk_entry_get_text(GTK_ENTRY(widget)); }
    void set_text(std::string_view text) override { gtk_entry_set_text(GTK_ENTRY(widget), std::string(text).c_str()); }
};

class GtkComboWidget : public GtkBase<ComboBox> {
public:
    explicit GtkComboWidget(std::string_view name) : GtkBase(gtk_combo_box_text_new(), std::string(name)) {
        // An empty list stays in the Tab order, as on Windows, so the form's order holds.
        gtk_combo_box_set_button_sensitivity(GTK_COMBO_BOX(widget), GTK_SENSITIVITY_ON);
        g_signal_connect(widget, "changed", G_CALLBACK(+[](GtkComboBox*, gpointer self) {
                             auto* combo = static_cast<GtkComboWidget*>(self);
                             if (!combo->quiet) run_guarded(combo->callback);
                         }),
                         this);
    }
    void set_items(const std::vector<std::string>& items) override {
        quiet = true;
        gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(widget));
        for (const auto& item : items) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), item.c_str());
        entries = items;
        quiet = false;
    }
    std::vector<std::string> items() const override { return entries; }
    int selected_index() const override { return gtk_combo_box_get_active(GTK_COMBO_BOX(widget)); }
    void select(int index) override {
        quiet = true;
        gtk_combo_box_set_active(GTK_COMBO_BOX(widget), index);
        quiet = false;
    }
    void on_selected(Callback call) override { callback = std::move(call); }

private:
    std::vector<std::string> entries;
    Callback callback;
    bool quiet = false;
};

class GtkCheckWidget : public GtkBase<CheckBox> {
public:
    explicit GtkCheckWidget(std::string_view text)
        : GtkBase(gtk_check_button_new_with_label(std::string(text).c_str()), std::string(text)) {
        g_signal_connect(widget, "toggled", G_CALLBACK(+[](GtkToggleButton*, gpointer self) {
                             auto* box = static_cast<GtkCheckWidget*>(self);
                             if (!box->quiet) run_guarded(box->callback);
                         }),
                         this);
    }
    bool checked() const override { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)); }
    void set_checked(bool checked) override {
        quiet = true;
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), checked);
        quiet = false;
    }
    void on_toggled(Callback call) override { callback = std::move(call); }

private:
    Callback callback;
    bool quiet = false;
};

class GtkButtonWidget : public GtkBase<Button> {
public:
    explicit GtkButtonWidget(std::string_view text)
        : GtkBase(gtk_button_new_with_label(std::string(text).c_str()), std::string(text)), caption(text) {
        g_signal_connect(widget, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) {
                             run_guarded(static_cast<GtkButtonWidget*>(self)->callback);
                         }),
                         this);
    }
    std::string text() const override { return caption; }
    void on_press(Callback call) override { callback = std::move(call); }

private:
    std::string caption;
    Callback callback;
};

// A text view in a scrolled window; the scrolled window is what the grid holds.
class GtkTextBoxWidget : public GtkBase<TextBox> {
public:
    GtkTextBoxWidget(int lines, std::string_view name)
        : GtkBase(gtk_scrolled_window_new(nullptr, nullptr), std::string(name)), view(gtk_text_view_new()) {
        set_accessible_name(view, name);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(widget), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(widget), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(widget), view);
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
        gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), FALSE);
        gtk_widget_show(view);
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        end_mark = gtk_text_buffer_create_mark(buffer, nullptr, &end, FALSE);
        // The height of `lines` lines of the view's font.
        PangoContext* context = gtk_widget_get_pango_context(view);
        PangoFontMetrics* metrics = pango_context_get_metrics(context, nullptr, nullptr);
        int line = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
        pango_font_metrics_unref(metrics);
        gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(widget), lines * (line + 2) + 4);
    }
    std::string text() const override {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        GtkTextIter start, end;
        gtk_text_buffer_get_bounds(buffer, &start, &end);
        gchar* content = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        std::string result(content);
        g_free(content);
        return result;
    }
    void append(std::string_view text) override {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        gtk_text_buffer_insert(buffer, &end, text.data(), static_cast<gint>(text.size()));
    }
    void scroll_to_end() override {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        gtk_text_buffer_move_mark(buffer, end_mark, &end);
        gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(view), end_mark, 0.0, FALSE, 0.0, 1.0);
    }
    void set_read_only(bool read_only) override {
        gtk_text_view_set_editable(GTK_TEXT_VIEW(view), !read_only);
        gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), !read_only);
    }
    bool read_only() const override { return !gtk_text_view_get_editable(GTK_TEXT_VIEW(view)); }
    void set_background(std::string_view colour) override {
        GtkCssProvider* provider = gtk_css_provider_new();
        std::string css = "textview text { background-color: " + std::string(colour) + "; }";
        gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(view), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(provider);
    }

private:
    GtkWidget* view;
    GtkTextMark* end_mark;
};

class GtkGridWidget : public GtkBase<Grid> {
public:
    explicit GtkGridWidget(WidthGroups& width_groups) : GtkBase(gtk_grid_new(), std::string()), width_groups(width_groups) {}

    Label& add_label(const Cell& cell, std::string_view text) override {
        auto& label = keep(std::make_unique<GtkLabelWidget>(text), cell);
        if (cell.width_chars > 0) gtk_label_set_width_chars(GTK_LABEL(label.widget), cell.width_chars);
        return label;
    }
    Field& add_field(const Cell& cell, FieldKind kind, std::string_view name) override {
        auto& field = keep(std::make_unique<GtkFieldWidget>(kind, name), cell);
        if (cell.width_chars > 0) gtk_entry_set_width_chars(GTK_ENTRY(field.widget), cell.width_chars);
        return field;
    }
    ComboBox& add_combo_box(const Cell& cell, std::string_view name) override {
        return keep(std::make_unique<GtkComboWidget>(name), cell);
    }
    CheckBox& add_check_box(const Cell& cell, std::string_view text) override {
        return keep(std::make_unique<GtkCheckWidget>(text), cell);
    }
    Button& add_button(const Cell& cell, std::string_view text) override {
        return keep(std::make_unique<GtkButtonWidget>(text), cell);
    }
    TextBox& add_text_box(const Cell& cell, int lines, std::string_view name) override {
        return keep(std::make_unique<GtkTextBoxWidget>(lines, name), cell);
    }
    Grid& add_grid(const Cell& cell) override { return keep(std::make_unique<GtkGridWidget>(width_groups), cell); }

    // GtkGrid gives spare room to the columns and rows that hold an expanding child.
    void set_column_stretch(int column, int weight) override {
        column_weights[column] = weight;
        for (auto& child : children) apply_expand(child);
    }
    void set_row_stretch(int row, int weight) override {
        row_weights[row] = weight;
        for (auto& child : children) apply_expand(child);
    }

private:
    struct Child {
        std::unique_ptr<Widget> owner;
        GtkWidget* widget;
        Cell cell;
    };

    template <class T>
    T& keep(std::unique_ptr<T> made, const Cell& cell) {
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

    void apply_expand(const Child& child) {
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

    WidthGroups& width_groups;  // the window's
    std::vector<Child> children;
    std::map<int, int> column_weights;
    std::map<int, int> row_weights;
};

class GtkToolkit;

class GtkMainWindow : public Window {
public:
    explicit GtkMainWindow(Toolkit& owner)
        : owner(owner), window(gtk_window_new(GTK_WINDOW_TOPLEVEL)), root_grid(width_groups) {
        gtk_container_add(GTK_CONTAINER(window), root_grid.widget);
        gtk_widget_show(root_grid.widget);
        g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                             run_guarded(static_cast<GtkMainWindow*>(self)->close_callback);
                             return TRUE;
                         }),
                         this);
        g_signal_connect(window, "window-state-event",
                         G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) -> gboolean {
                             static_cast<GtkMainWindow*>(self)->iconified =
                                 (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
                             return FALSE;
                         }),
                         this);
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                             static_cast<GtkMainWindow*>(self)->gone = true;
                             if (gtk_main_level() > 0) gtk_main_quit();
                         }),
                         this);
    }

    Toolkit& toolkit() override { return owner; }
    Grid& content() override { return root_grid; }

    void set_title(std::string_view title) override { gtk_window_set_title(GTK_WINDOW(window), std::string(title).c_str()); }
    std::string title() const override {
        const char* title = gtk_window_get_title(GTK_WINDOW(window));
        return title ? title : "";
    }
    void set_size(int width, int height) override { gtk_window_set_default_size(GTK_WINDOW(window), width, height); }
    bool set_icon(const std::filesystem::path& icon_file) override {
        return gtk_window_set_icon_from_file(GTK_WINDOW(window), icon_file.c_str(), nullptr);
    }

    // The first show puts the keyboard focus on the form's first control, as on Windows.
    void show() override {
        if (gone) return;
        gtk_widget_show(window);
        if (!focused_once) {
            focused_once = true;
            gtk_window_set_focus(GTK_WINDOW(window), nullptr);
            gtk_widget_child_focus(root_grid.widget, GTK_DIR_TAB_FORWARD);
        }
    }
    void hide() override {
        if (!gone) gtk_widget_hide(window);
    }
    bool visible() const override { return !gone && gtk_widget_get_visible(window); }
    void minimize() override {
        if (!gone) gtk_window_iconify(GTK_WINDOW(window));
    }
    bool minimized() const override { return iconified; }
    void present() override {
        if (gone) return;
        gtk_widget_show(window);
        gtk_window_deiconify(GTK_WINDOW(window));
        gtk_window_present_with_time(GTK_WINDOW(window), GDK_CURRENT_TIME);
    }
    void destroy() override {
        if (!gone) gtk_widget_destroy(window);
    }
    void on_close_request(Callback callback) override { close_callback = std::move(callback); }

    void show_message(MessageKind kind, std::string_view title, std::string_view text) override {
        GtkMessageType type = kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                              : kind == MessageKind::Error ? GTK_MESSAGE_ERROR
                                                           : GTK_MESSAGE_INFO;
        run_dialog(type, {{"확인", GTK_RESPONSE_OK}}, title, text);
    }
    bool ask_yes_no(std::string_view title, std::string_view text) override {
        return run_dialog(GTK_MESSAGE_QUESTION, {{"아니요", GTK_RESPONSE_NO}, {"예", GTK_RESPONSE_YES}}, title, text) ==
               GTK_RESPONSE_YES;
    }
    std::optional<std::string> choose_folder(std::string_view title, std::string_view start_folder) override {
        GtkWidget* dialog = gtk_file_chooser_dialog_new(std::string(title).c_str(), GTK_WINDOW(window),
                                                        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "취소",
                                                        GTK_RESPONSE_CANCEL, "선택", GTK_RESPONSE_ACCEPT, nullptr);
        const std::string start(start_folder);
        if (!start.empty() && g_file_test(start.c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        std::optional<std::string> chosen;
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            if (gchar* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                chosen = folder;
                g_free(folder);
            }
        }
        gtk_widget_destroy(dialog);
        return chosen;
    }

    bool destroyed() const { return gone; }

private:
    struct DialogButton {
        const char* text;
        int response;
    };

    // The last button is the default: Enter answers it (OK or yes); Escape closes the
    // box, which counts as no. The buttons carry the form's own Korean words.
    int run_dialog(GtkMessageType type, std::initializer_list<DialogButton> buttons, std::string_view title,
                   std::string_view text) {
        GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                                   "%s", std::string(text).c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
        int default_response = GTK_RESPONSE_OK;
        for (const auto& button : buttons) {
            gtk_dialog_add_button(GTK_DIALOG(dialog), button.text, button.response);
            default_response = button.response;
        }
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);
        if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), default_response))
            gtk_widget_grab_focus(button);
        int response = gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
        return response;
    }

    Toolkit& owner;
    GtkWidget* window;
    WidthGroups width_groups;  // before the grids that use it
    GtkGridWidget root_grid;
    Callback close_callback;
    bool iconified = false;
    bool gone = false;
    bool focused_once = false;
};

class GtkToolkit : public Toolkit {
public:
    GtkToolkit() {
        if (!gtk_init_check(nullptr, nullptr))
            throw std::runtime_error("GTK could not open the display (is DISPLAY set?)");
    }

    Window& create_window() override {
        windows.push_back(std::make_unique<GtkMainWindow>(*this));
        return *windows.back();
    }

    void run() override {
        for (const auto& window : windows)
            if (window->destroyed()) return;
        gtk_main();
    }

    void post(Callback call) override {
        g_idle_add_full(G_PRIORITY_DEFAULT, &GtkToolkit::fire, new Callback(std::move(call)), &GtkToolkit::release);
    }

    void after(std::chrono::milliseconds delay, Callback call) override {
        g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &GtkToolkit::fire,
                           new Callback(std::move(call)), &GtkToolkit::release);
    }

private:
    static gboolean fire(gpointer call) {
        run_guarded(*static_cast<Callback*>(call));
        return G_SOURCE_REMOVE;
    }
    static void release(gpointer call) { delete static_cast<Callback*>(call); }

    std::vector<std::unique_ptr<GtkMainWindow>> windows;
};

}  // namespace

std::unique_ptr<Toolkit> make_native_toolkit() { return std::make_unique<GtkToolkit>(); }

void show_message(MessageKind kind, std::string_view title, std::string_view text) {
    if (!gtk_init_check(nullptr, nullptr)) return;
    GtkMessageType type = kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                          : kind == MessageKind::Error ? GTK_MESSAGE_ERROR
                                                       : GTK_MESSAGE_INFO;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               std::string(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), "확인", GTK_RESPONSE_OK);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace gui
