// The GTK3 backend's controls: GtkLabel, GtkEntry, GtkComboBoxText, GtkCheckButton,
// GtkButton, and a GtkTextView in a scrolled window.
#include "gtk_backend.h"
#include "whole_words_gtk.h"

#include <string>
#include <utility>
#include <vector>

namespace gui::gtk {

void set_accessible_name(GtkWidget* widget, std::string_view name) {
    if (name.empty()) return;
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (accessible) atk_object_set_name(accessible, std::string(name).c_str());
}

namespace {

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
        g_autofree gchar* content = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
        return without_word_joiners(content);
    }
    void append(std::string_view text) override {
        GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
        GtkTextIter end;
        gtk_text_buffer_get_end_iter(buffer, &end);
        const std::string shown = with_korean_words_whole(text);
        gtk_text_buffer_insert(buffer, &end, shown.data(), static_cast<gint>(shown.size()));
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
        g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
        std::string css = "textview text { background-color: " + std::string(colour) + "; }";
        gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(view), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }

private:
    GtkWidget* view;
    GtkTextMark* end_mark;
};

}  // namespace

std::unique_ptr<GtkBase<Label>> make_label(std::string_view text) { return std::make_unique<GtkLabelWidget>(text); }
std::unique_ptr<GtkBase<Field>> make_field(FieldKind kind, std::string_view name) {
    return std::make_unique<GtkFieldWidget>(kind, name);
}
std::unique_ptr<GtkBase<ComboBox>> make_combo_box(std::string_view name) {
    return std::make_unique<GtkComboWidget>(name);
}
std::unique_ptr<GtkBase<CheckBox>> make_check_box(std::string_view text) {
    return std::make_unique<GtkCheckWidget>(text);
}
std::unique_ptr<GtkBase<Button>> make_button(std::string_view text) { return std::make_unique<GtkButtonWidget>(text); }
std::unique_ptr<GtkBase<TextBox>> make_text_box(int lines, std::string_view name) {
    return std::make_unique<GtkTextBoxWidget>(lines, name);
}

}  // namespace gui::gtk
