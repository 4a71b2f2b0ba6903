#include "desktop_notice.h"

#include <gio/gio.h>

#include <map>
#include <memory>

namespace tray {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* SERVICE_PATH = "/org/freedesktop/Notifications";
constexpr const char* DEFAULT_ACTION = "default";  // a click on the notice itself
constexpr int SHOWN_UNTIL_THE_SERVICE_DECIDES = -1;

// One notice on its way: each step is an asynchronous call whose answer takes the next.
struct Pending {
    std::string application, title, text;
    std::function<void()> on_click;
};

// The GUI thread's link to the service: its bus, and the notices shown and not yet
// closed with their clicks, by the service's id.
struct Service {
    GDBusConnection* bus = nullptr;
    std::map<guint32, std::function<void()>> clicks;
};

Service& service() {
    static Service the_service;
    return the_service;
}

void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant* parameters,
               gpointer) {
    auto& clicks = service().clicks;
    if (g_strcmp0(signal, "ActionInvoked") == 0) {
        guint32 id = 0;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        auto found = clicks.find(id);
        if (found == clicks.end() || g_strcmp0(action, DEFAULT_ACTION) != 0) return;
        auto click = found->second;  // the click may show another notice
        if (click) click();
    } else if (g_strcmp0(signal, "NotificationClosed") == 0) {
        guint32 id = 0, reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        clicks.erase(id);
    }
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> notice(static_cast<Pending*>(data));
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply) return;  // no service, or it refused the notice
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    service().clicks[id] = std::move(notice->on_click);
}

void send(std::unique_ptr<Pending> notice, bool reads_markup) {
    Service& to = service();
    g_autofree gchar* escaped = g_markup_escape_text(notice->text.c_str(), -1);
    const std::string body = reads_markup ? escaped : notice->text;
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&actions, "s", DEFAULT_ACTION);
    g_variant_builder_add(&actions, "s", notice->title.c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", notice->application.c_str(), 0u, "",
                                         notice->title.c_str(), body.c_str(), &actions, &hints,
                                         SHOWN_UNTIL_THE_SERVICE_DECIDES);
    g_dbus_connection_call(to.bus, SERVICE, SERVICE_PATH, SERVICE, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_shown, notice.release());
}

// Whether the service reads the body as markup is asked for each notice: the service may
// be another one by now (notices are few).
void on_capabilities(GObject* bus, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> notice(static_cast<Pending*>(data));
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply) return;  // no service
    bool markup = false;
    g_autoptr(GVariantIter) capabilities = nullptr;
    const gchar* capability = nullptr;
    g_variant_get(reply, "(as)", &capabilities);
    while (g_variant_iter_next(capabilities, "&s", &capability))
        markup = markup || g_strcmp0(capability, "body-markup") == 0;
    send(std::move(notice), markup);
}

void ask_capabilities_then_send(std::unique_ptr<Pending> notice) {
    g_dbus_connection_call(service().bus, SERVICE, SERVICE_PATH, SERVICE, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_capabilities,
                           notice.release());
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> notice(static_cast<Pending*>(data));
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus) return;
    Service& to = service();
    if (to.bus) {
        g_object_unref(bus);
    } else {
        to.bus = bus;  // kept for the program's life, like the notices' clicks
        g_dbus_connection_signal_subscribe(bus, SERVICE, SERVICE, nullptr, SERVICE_PATH, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, on_signal, nullptr, nullptr);
    }
    ask_capabilities_then_send(std::move(notice));
}

}  // namespace

void show_desktop_notice(const std::string& application, const std::string& title, const std::string& text,
                         std::function<void()> on_click) {
    auto notice = std::make_unique<Pending>(Pending{application, title, text, std::move(on_click)});
    if (service().bus) {
        ask_capabilities_then_send(std::move(notice));
        return;
    }
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, notice.release());
}

}  // namespace tray
