// The tray icon on Linux: an AppIndicator (StatusNotifierItem) with a GTK menu. GTK is
// single-threaded, so the icon lives on the GUI thread's main loop; its menu actions
// are still handed to the caller's post function, exactly as on Windows.
#include "tray/tray_icon.h"

#include "desktop_notice.h"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tray {
namespace {

constexpr int WHITE_ICON_SIZE = 64;
constexpr int BUS_CALL_LIMIT_MS = 1000;
constexpr auto STOP_LIMIT = std::chrono::seconds(2);

// The AppIndicator library asks for the session bus and watches the tray host's name at
// the same time; when the host's answer comes first (a loaded machine, at logon), it
// builds its link to the host on a bus it does not have yet and never registers. An
// indicator still unregistered this long after it was made, with a host on the bus, is
// made again, a few times at most.
constexpr unsigned REGISTRATION_CHECK_MS = 500;
constexpr int CHECKS_BEFORE_REMAKE = 6;
constexpr int MOST_REMAKES = 3;

GDBusConnection* session_bus() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    return bus;
}

// A StatusNotifier host (the watcher on the session bus) shows AppIndicators.
bool status_notifier_host_on(GDBusConnection* bus) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        BUS_CALL_LIMIT_MS, nullptr, &error);
    bool owned = false;
    if (reply) {
        gboolean has_owner = FALSE;
        g_variant_get(reply, "(b)", &has_owner);
        owned = has_owner;
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    return owned;
}

bool status_notifier_host_exists() {
    GDBusConnection* bus = session_bus();
    if (!bus) return false;
    bool owned = status_notifier_host_on(bus);
    g_object_unref(bus);
    return owned;
}

// An XEmbed system tray, where AppIndicator falls back to a plain status icon.
bool xembed_tray_exists() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* x_display = GDK_DISPLAY_XDISPLAY(display);
    int screen = XDefaultScreen(x_display);
    std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    Atom atom = XInternAtom(x_display, selection.c_str(), False);
    return XGetSelectionOwner(x_display, atom) != None;
}

// The image as a PNG file in a private folder, since an AppIndicator names its icon by
// file rather than passing pixels.
GdkPixbuf* icon_image(const std::filesystem::path& file) {
    std::error_code ignored;
    if (!file.empty() && std::filesystem::is_regular_file(file, ignored)) {
        if (GdkPixbuf* loaded = gdk_pixbuf_new_from_file(file.c_str(), nullptr)) return loaded;
    }
    GdkPixbuf* white = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, WHITE_ICON_SIZE, WHITE_ICON_SIZE);
    gdk_pixbuf_fill(white, 0xFFFFFFFFu);
    return white;
}

class GtkTrayIcon : public TrayIcon {
public:
    explicit GtkTrayIcon(TrayIconOptions options) : options(std::move(options)) {
        GError* error = nullptr;
        gchar* folder = g_dir_make_tmp("tray-icon-XXXXXX", &error);
        if (!folder) {
            std::string why = error ? error->message : "unknown error";
            g_clear_error(&error);
            throw TrayUnavailable("tray icon \"" + this->options.identifier + "\": no folder for its image: " + why);
        }
        image_folder = folder;
        g_free(folder);
        GdkPixbuf* image = icon_image(this->options.image_file);
        std::string image_path = (image_folder / (ICON_NAME + std::string(".png"))).string();
        gboolean saved = gdk_pixbuf_save(image, image_path.c_str(), "png", &error, nullptr);
        g_object_unref(image);
        if (!saved) {
            std::string why = error ? error->message : "unknown error";
            g_clear_error(&error);
            remove_image_folder();
            throw TrayUnavailable("tray icon \"" + this->options.identifier + "\": cannot write its image: " + why);
        }

        menu = gtk_menu_new();
        g_object_ref_sink(menu);
        for (std::size_t i = 0; i < this->options.menu.size(); ++i) {
            GtkWidget* item = gtk_menu_item_new_with_label(this->options.menu[i].text.c_str());
            g_object_set_data(G_OBJECT(item), "tray-item-index", GSIZE_TO_POINTER(i));
            g_signal_connect(item, "activate", G_CALLBACK(on_item_activated), this);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        gtk_widget_show_all(menu);

        // Held for the icon's life, so the indicator (and any remade one) finds the bus
        // ready rather than waiting for a new connection.
        bus = session_bus();
        make_indicator();
        if (bus) registration_check = g_timeout_add(REGISTRATION_CHECK_MS, &GtkTrayIcon::check_registration, this);
    }

    ~GtkTrayIcon() override { stop(); }

    void stop() override {
        std::unique_lock hold(lock);
        if (is_stopped) return;
        // Acquiring succeeds on the GUI thread (and when no loop runs anywhere).
        if (g_main_context_acquire(g_main_context_default())) {
            remove_on_gui_thread();
            g_main_context_release(g_main_context_default());
            return;
        }
        // Another thread: the GUI thread removes it, and this call waits until it has.
        g_main_context_invoke(nullptr, &GtkTrayIcon::remove_from_main_loop, this);
        done.wait_for(hold, STOP_LIMIT, [this] { return is_stopped; });
    }

    bool stopped() const override {
        std::lock_guard hold(lock);
        return is_stopped;
    }

    void notify(const std::string& title, const std::string& text, Action on_click) override {
        if (stopped()) return;
        show_desktop_notice(options.identifier, title, text,
                            [post = options.post, on_click = std::move(on_click)] { post(on_click); });
    }

private:
    static constexpr const char* ICON_NAME = "tray-icon";

    void make_indicator() {
        indicator = app_indicator_new(options.identifier.c_str(), ICON_NAME, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        app_indicator_set_icon_theme_path(indicator, image_folder.c_str());
        app_indicator_set_icon_full(indicator, ICON_NAME, options.title.c_str());
        app_indicator_set_title(indicator, options.title.c_str());
        app_indicator_set_menu(indicator, GTK_MENU(menu));
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    }

    bool indicator_registered() const {
        gboolean connected = FALSE;
        g_object_get(indicator, "connected", &connected, nullptr);
        return connected;
    }

    // GUI thread, until the indicator has registered, no host is seen, or the remakes are used up.
    static gboolean check_registration(gpointer self) {
        auto* icon = static_cast<GtkTrayIcon*>(self);
        std::lock_guard hold(icon->lock);
        if (icon->indicator_registered()) {
            icon->registration_check = 0;
            return G_SOURCE_REMOVE;
        }
        if (++icon->unregistered_checks < CHECKS_BEFORE_REMAKE) return G_SOURCE_CONTINUE;
        icon->unregistered_checks = 0;
        // Without a host the indicator shows as a plain status icon, where it belongs; a
        // host that comes later finds the indicator with its bus, so nothing is left to check.
        if (!status_notifier_host_on(icon->bus) || icon->remakes == MOST_REMAKES) {
            icon->registration_check = 0;
            return G_SOURCE_REMOVE;
        }
        ++icon->remakes;
        // The stuck indicator keeps references for answers that never come; disposing it
        // frees its objects on the bus for the new one.
        g_object_run_dispose(G_OBJECT(icon->indicator));
        g_object_unref(icon->indicator);
        icon->make_indicator();
        return G_SOURCE_CONTINUE;
    }

    static void on_item_activated(GtkMenuItem* item, gpointer self) {
        auto* icon = static_cast<GtkTrayIcon*>(self);
        auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), "tray-item-index"));
        if (index < icon->options.menu.size()) icon->options.post(icon->options.menu[index].action);
    }

    static gboolean remove_from_main_loop(gpointer self) {
        auto* icon = static_cast<GtkTrayIcon*>(self);
        std::lock_guard hold(icon->lock);
        if (!icon->is_stopped) icon->remove_on_gui_thread();
        icon->done.notify_all();
        return G_SOURCE_REMOVE;
    }

    // With the indicator object gone its bus object is withdrawn, and the host drops it.
    void remove_on_gui_thread() {
        if (registration_check) g_source_remove(registration_check);
        registration_check = 0;
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator);
        indicator = nullptr;
        g_object_unref(menu);
        menu = nullptr;
        if (bus) g_object_unref(bus);
        bus = nullptr;
        remove_image_folder();
        is_stopped = true;
    }

    void remove_image_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(image_folder, ignored);
    }

    TrayIconOptions options;
    std::filesystem::path image_folder;
    GtkWidget* menu = nullptr;
    AppIndicator* indicator = nullptr;
    GDBusConnection* bus = nullptr;
    guint registration_check = 0;
    int unregistered_checks = 0;
    int remakes = 0;
    mutable std::mutex lock;
    std::condition_variable done;
    bool is_stopped = false;
};

}  // namespace

std::shared_ptr<TrayIcon> make_native_tray_icon(TrayIconOptions options) {
    if (!gdk_display_get_default())
        throw TrayUnavailable("tray icon \"" + options.identifier + "\": GTK has no display open");
    if (!status_notifier_host_exists() && !xembed_tray_exists())
        throw TrayUnavailable("tray icon \"" + options.identifier + "\": the desktop has no notification area");
    return std::make_shared<GtkTrayIcon>(std::move(options));
}

}  // namespace tray
