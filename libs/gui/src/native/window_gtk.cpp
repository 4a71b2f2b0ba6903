// The GTK3 backend's main window: a GtkWindow holding the root grid, its visibility, and
// its close request in place of destruction.
#include "gtk_backend.h"

namespace gui::gtk {
namespace {

class GtkMainWindow : public MainWindow {
public:
    GtkMainWindow(Toolkit& owner, const ButtonLabels& labels)
        : owner(owner), labels(labels), window(gtk_window_new(GTK_WINDOW_TOPLEVEL)), root_grid(width_groups) {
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
        show_message_box(GTK_WINDOW(window), kind, title, text, labels);
    }
    bool ask_yes_no(std::string_view title, std::string_view text) override {
        return ask_question(GTK_WINDOW(window), title, text, labels);
    }
    std::optional<std::string> choose_folder(std::string_view title, std::string_view start_folder) override {
        return pick_folder(GTK_WINDOW(window), title, start_folder, labels);
    }

    bool destroyed() const override { return gone; }

private:
    Toolkit& owner;
    const ButtonLabels labels;
    GtkWidget* window;
    WidthGroups width_groups;  // before the grids that use it
    GtkGridWidget root_grid;
    Callback close_callback;
    bool iconified = false;
    bool gone = false;
    bool focused_once = false;
};

}  // namespace

std::unique_ptr<MainWindow> make_main_window(Toolkit& toolkit, const ButtonLabels& labels) {
    return std::make_unique<GtkMainWindow>(toolkit, labels);
}

}  // namespace gui::gtk
