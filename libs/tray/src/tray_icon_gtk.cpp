// The tray icon on Linux: an AppIndicator (StatusNotifierItem) with a GTK menu. GTK is
// single-threaded, so the icon lives on the GUI thread's main loop; its menu actions
// are still handed to the caller's post function, exactly as on Windows.
#include "tray/tray_icon.h"

#include "desktop_notice.h"
#include "menu_items.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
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

// The bus's answer to NameHasOwner (taken); false without an answer.
bool name_owned(GVariant* answer) {
    g_autoptr(GVariant) reply = answer;
    if (!reply) return false;
    gboolean has_owner = FALSE;
    g_variant_get(reply, "(b)", &has_owner);
    return has_owner;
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

// Told when an indicator's plain status icon (its stand-in where no StatusNotifier host
// is) appears, leaves, or is embedded in a tray or leaves it; null when it goes.
void status_icon_changed(AppIndicator* indicator, GtkStatusIcon* status_icon);

// An AppIndicator whose status icon can be watched: the library makes and drops that icon
// through these two class functions and tells nobody else.
struct WatchedIndicator {
    AppIndicator parent;
};
struct WatchedIndicatorClass {
    AppIndicatorClass parent_class;
};
G_DEFINE_TYPE(WatchedIndicator, watched_indicator, APP_INDICATOR_TYPE)

void on_embedded_changed(GObject* status_icon, GParamSpec*, gpointer indicator) {
    status_icon_changed(static_cast<AppIndicator*>(indicator), GTK_STATUS_ICON(status_icon));
}

GtkStatusIcon* watched_fallback(AppIndicator* indicator) {
    GtkStatusIcon* status_icon = APP_INDICATOR_CLASS(watched_indicator_parent_class)->fallback(indicator);
    if (status_icon) {
        g_signal_connect(status_icon, "notify::embedded", G_CALLBACK(on_embedded_changed), indicator);
        status_icon_changed(indicator, status_icon);
    }
    return status_icon;
}

void watched_unfallback(AppIndicator* indicator, GtkStatusIcon* status_icon) {
    g_signal_handlers_disconnect_by_data(status_icon, indicator);
    status_icon_changed(indicator, nullptr);
    APP_INDICATOR_CLASS(watched_indicator_parent_class)->unfallback(indicator, status_icon);
}

void watched_indicator_class_init(WatchedIndicatorClass* type) {
    AppIndicatorClass* indicator = APP_INDICATOR_CLASS(type);
    indicator->fallback = watched_fallback;
    indicator->unfallback = watched_unfallback;
}

void watched_indicator_init(WatchedIndicator*) {}

bool embedded(GtkStatusIcon* status_icon) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return status_icon && gtk_status_icon_is_embedded(status_icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

class GtkTrayIcon : public TrayIcon, public std::enable_shared_from_this<GtkTrayIcon> {
public:
    explicit GtkTrayIcon(TrayIconOptions options) : options(std::move(options)) {
        GError* error = nullptr;
        g_autofree gchar* folder = g_dir_make_tmp("tray-icon-XXXXXX", &error);
        if (!folder) {
            std::string why = error ? error->message : "unknown error";
            g_clear_error(&error);
            throw TrayUnavailable("tray icon \"" + this->options.identifier + "\": no folder for its image: " + why);
        }
        image_folder = folder;
        g_autoptr(GdkPixbuf) image = icon_image(this->options.image_file);
        std::string image_path = (image_folder / (ICON_NAME + std::string(".png"))).string();
        gboolean saved = gdk_pixbuf_save(image, image_path.c_str(), "png", &error, nullptr);
        if (!saved) {
            std::string why = error ? error->message : "unknown error";
            g_clear_error(&error);
            remove_image_folder();
            throw TrayUnavailable("tray icon \"" + this->options.identifier + "\": cannot write its image: " + why);
        }

        menu = gtk_menu_new();
        g_object_ref_sink(menu);
        fill_menu();

        // The bus is held for the icon's life, so the indicator (and any remade one)
        // finds it ready rather than waiting for a new connection. Connecting may take
        // long (at logon, or where the bus is started on demand), so the GUI thread goes
        // on and the indicator is made when the answer comes to on_bus.
        g_bus_get(G_BUS_TYPE_SESSION, stopping, &GtkTrayIcon::on_bus, new Question{this, ref_stopping()});
    }

    ~GtkTrayIcon() override {
        stop();
        g_object_unref(stopping);
    }

    void stop() override {
        std::unique_lock hold(lock);
        if (is_stopped) return;
        // Acquiring succeeds on the GUI thread (and when no loop runs anywhere).
        if (g_main_context_acquire(g_main_context_default())) {
            remove_on_gui_thread();
            g_main_context_release(g_main_context_default());
            return;
        }
        // Another thread: the GUI thread removes it, and this call waits until it has,
        // or gives up while that thread is busy. The queued removal holds the icon, so
        // the icon outlives the removal even when the caller drops it right away.
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &GtkTrayIcon::remove_from_main_loop,
                                   new std::shared_ptr<GtkTrayIcon>(shared_from_this()), &GtkTrayIcon::release_held);
        done.wait_for(hold, STOP_LIMIT, [this] { return is_stopped; });
    }

    // The last reference may go on any thread; the icon's GTK objects go on the GUI
    // thread, so the deletion waits for it where another thread holds the loop.
    static void delete_on_gui_thread(GtkTrayIcon* icon) {
        if (g_main_context_acquire(g_main_context_default())) {
            delete icon;
            g_main_context_release(g_main_context_default());
            return;
        }
        g_main_context_invoke(
            nullptr,
            [](gpointer self) -> gboolean {
                delete static_cast<GtkTrayIcon*>(self);
                return G_SOURCE_REMOVE;
            },
            icon);
    }

    bool stopped() const override {
        std::lock_guard hold(lock);
        return is_stopped;
    }

    bool usable() const override { return usable_now; }

    void add_menu_item(std::size_t position, MenuItem item) override {
        std::lock_guard hold(lock);
        if (is_stopped) return;
        put_menu_item(options.menu, position, std::move(item));
        fill_menu();
    }

    void remove_menu_item(const std::string& text) override {
        std::lock_guard hold(lock);
        if (is_stopped) return;
        take_menu_item(options.menu, text);
        fill_menu();
    }

    void notify(const std::string& title, const std::string& text, Action on_click) override {
        if (stopped()) return;
        show_desktop_notice(options.identifier, title, text,
                            [post = options.post, on_click = std::move(on_click)] { post(on_click); });
    }

private:
    static constexpr const char* ICON_NAME = "tray-icon";
    static constexpr const char* OWNER_KEY = "tavro-tray-icon";

    // GUI thread. The menu's items anew from options.menu, each knowing its index there;
    // the indicator shows the menu's children as they change.
    void fill_menu() {
        g_autoptr(GList) old_items = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* item = old_items; item; item = item->next) gtk_widget_destroy(GTK_WIDGET(item->data));
        for (std::size_t i = 0; i < options.menu.size(); ++i) {
            GtkWidget* item = gtk_menu_item_new_with_label(options.menu[i].text.c_str());
            g_object_set_data(G_OBJECT(item), "tray-item-index", GSIZE_TO_POINTER(i));
            g_signal_connect(item, "activate", G_CALLBACK(on_item_activated), this);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        }
        gtk_widget_show_all(menu);
    }

    // GUI thread; called while the icon's lock is held, so it takes no lock.
    void update_usable() {
        bool now = !ending && indicator && (indicator_registered() || embedded(status_icon));
        if (usable_now.exchange(now) == now || ending || !options.on_usable_change) return;
        options.post([change = options.on_usable_change, now] { change(now); });
    }

    // Who asked the bus, and whether it has been removed since (then it may be gone).
    struct Question {
        GtkTrayIcon* icon;
        GCancellable* stopping;
    };

    GCancellable* ref_stopping() { return G_CANCELLABLE(g_object_ref(stopping)); }

    // The answer's icon, or null when the icon has been removed since it asked.
    static GtkTrayIcon* still_asking(std::unique_ptr<Question> question) {
        bool removed = g_cancellable_is_cancelled(question->stopping);
        g_object_unref(question->stopping);
        return removed ? nullptr : question->icon;
    }

    // GUI thread. Without a session bus the indicator still shows its plain status icon
    // in an XEmbed tray; a StatusNotifier host that comes later finds it on the bus.
    static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
        GDBusConnection* bus = g_bus_get_finish(result, nullptr);
        GtkTrayIcon* icon = still_asking(std::unique_ptr<Question>(static_cast<Question*>(data)));
        if (!icon) {
            if (bus) g_object_unref(bus);
            return;
        }
        std::lock_guard hold(icon->lock);
        icon->bus = bus;
        icon->make_indicator();
        if (bus)
            icon->registration_check = g_timeout_add(REGISTRATION_CHECK_MS, &GtkTrayIcon::check_registration, icon);
    }

    void make_indicator() {
        // As app_indicator_new makes it, of the watched kind.
        indicator = APP_INDICATOR(g_object_new(watched_indicator_get_type(), "id", options.identifier.c_str(),
                                               "category", "ApplicationStatus", "icon-name", ICON_NAME, nullptr));
        g_object_set_data(G_OBJECT(indicator), OWNER_KEY, this);
        g_signal_connect(indicator, "connection-changed", G_CALLBACK(on_connection_changed), this);
        app_indicator_set_icon_theme_path(indicator, image_folder.c_str());
        app_indicator_set_icon_full(indicator, ICON_NAME, options.title.c_str());
        app_indicator_set_title(indicator, options.title.c_str());
        app_indicator_set_menu(indicator, GTK_MENU(menu));
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    }

    // The library says true only when the host has answered the registration with a
    // success, and false when the host leaves.
    static void on_connection_changed(AppIndicator*, gboolean taken, gpointer self) {
        auto* icon = static_cast<GtkTrayIcon*>(self);
        icon->host_took_indicator = taken;
        icon->update_usable();
    }

    friend void status_icon_changed(AppIndicator* indicator, GtkStatusIcon* status_icon) {
        auto* icon = static_cast<GtkTrayIcon*>(g_object_get_data(G_OBJECT(indicator), OWNER_KEY));
        if (!icon || icon->indicator != indicator) return;
        icon->status_icon = status_icon;
        icon->update_usable();
    }

    // Whether a host shows the indicator. Not its "connected", which is true as soon as
    // the indicator has its link to a host, also when the host never answers the
    // registration or turns it down.
    bool indicator_registered() const { return host_took_indicator; }

    // Whether the indicator has its link to the host, so it has asked to be shown. One
    // stuck without it is what a remake mends; one the host refused asks again in vain.
    bool indicator_linked() const {
        gboolean connected = FALSE;
        g_object_get(indicator, "connected", &connected, nullptr);
        return connected;
    }

    // GUI thread, until the indicator has its link to the host, no host is seen, or the
    // remakes are used up. The bus is asked without waiting: the answer comes to
    // on_host_answer.
    static gboolean check_registration(gpointer self) {
        auto* icon = static_cast<GtkTrayIcon*>(self);
        std::lock_guard hold(icon->lock);
        if (icon->indicator_linked()) {
            icon->registration_check = 0;
            return G_SOURCE_REMOVE;
        }
        if (icon->asking_host || ++icon->unregistered_checks < CHECKS_BEFORE_REMAKE) return G_SOURCE_CONTINUE;
        icon->unregistered_checks = 0;
        icon->asking_host = true;
        g_dbus_connection_call(icon->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"),
                               G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, BUS_CALL_LIMIT_MS, icon->stopping,
                               &GtkTrayIcon::on_host_answer, new Question{icon, icon->ref_stopping()});
        return G_SOURCE_CONTINUE;
    }

    static void on_host_answer(GObject* bus, GAsyncResult* result, gpointer data) {
        bool owned = name_owned(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
        GtkTrayIcon* icon = still_asking(std::unique_ptr<Question>(static_cast<Question*>(data)));
        if (!icon) return;
        std::lock_guard hold(icon->lock);
        icon->asking_host = false;
        if (icon->indicator_linked()) return;
        // Without a host the indicator shows as a plain status icon, where it belongs; a
        // host that comes later finds the indicator with its bus, so nothing is left to check.
        if (!owned || icon->remakes == MOST_REMAKES) {
            if (icon->registration_check) g_source_remove(icon->registration_check);
            icon->registration_check = 0;
            return;
        }
        ++icon->remakes;
        // The stuck indicator keeps references for answers that never come; disposing it
        // frees its objects on the bus for the new one.
        icon->drop_indicator();
        icon->make_indicator();
    }

    // GUI thread. Its status icon goes with it, unwatched.
    void drop_indicator() {
        AppIndicator* dropped = indicator;
        indicator = nullptr;
        status_icon = nullptr;
        host_took_indicator = false;
        g_signal_handlers_disconnect_by_data(dropped, this);
        g_object_set_data(G_OBJECT(dropped), OWNER_KEY, nullptr);
        g_object_run_dispose(G_OBJECT(dropped));
        g_object_unref(dropped);
        update_usable();
    }

    static void on_item_activated(GtkMenuItem* item, gpointer self) {
        auto* icon = static_cast<GtkTrayIcon*>(self);
        auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), "tray-item-index"));
        if (index < icon->options.menu.size()) icon->options.post(icon->options.menu[index].action);
    }

    static void release_held(gpointer held) { delete static_cast<std::shared_ptr<GtkTrayIcon>*>(held); }

    static gboolean remove_from_main_loop(gpointer held) {
        GtkTrayIcon* icon = static_cast<std::shared_ptr<GtkTrayIcon>*>(held)->get();
        std::lock_guard hold(icon->lock);
        if (!icon->is_stopped) icon->remove_on_gui_thread();
        icon->done.notify_all();
        return G_SOURCE_REMOVE;
    }

    // With the indicator object gone its bus object is withdrawn, and the host drops it.
    void remove_on_gui_thread() {
        ending = true;
        usable_now = false;
        g_cancellable_cancel(stopping);
        if (registration_check) g_source_remove(registration_check);
        registration_check = 0;
        if (indicator) {
            app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
            g_signal_handlers_disconnect_by_data(indicator, this);
            g_object_set_data(G_OBJECT(indicator), OWNER_KEY, nullptr);
            g_object_unref(indicator);
            indicator = nullptr;
        }
        status_icon = nullptr;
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
    GtkStatusIcon* status_icon = nullptr;  // the indicator's, while it has one
    GDBusConnection* bus = nullptr;
    GCancellable* stopping = g_cancellable_new();  // cancelled when the icon is removed
    bool host_took_indicator = false;  // the current indicator's registration was answered with a success
    bool asking_host = false;
    guint registration_check = 0;
    int unregistered_checks = 0;
    int remakes = 0;
    mutable std::mutex lock;
    std::condition_variable done;
    bool is_stopped = false;
    std::atomic<bool> ending{false};  // removal has begun: no more changes are posted
    std::atomic<bool> usable_now{false};
};

}  // namespace

std::shared_ptr<TrayIcon> make_native_tray_icon(TrayIconOptions options) {
    if (!gdk_display_get_default())
        throw TrayUnavailable("tray icon \"" + options.identifier + "\": GTK has no display open");
    return std::shared_ptr<GtkTrayIcon>(new GtkTrayIcon(std::move(options)), &GtkTrayIcon::delete_on_gui_thread);
}

}  // namespace tray
