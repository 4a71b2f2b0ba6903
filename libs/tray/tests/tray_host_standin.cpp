#include "tray_host_standin.h"

#include "testing/poll_until.h"

namespace tray_host {
namespace {

using namespace std::chrono_literals;

constexpr const char* WATCHER_XML = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

}  // namespace

StandInWatcher::StandInWatcher(Registrations answer) : answer(answer) {
    thread = std::thread([this] { serve(); });
    std::unique_lock hold(lock);
    changed.wait_for(hold, 5s, [this] { return state != State::Starting; });
}

StandInWatcher::~StandInWatcher() {
    {
        std::lock_guard hold(lock);
        if (loop) g_main_loop_quit(loop);
    }
    if (thread.joinable()) thread.join();
}

bool StandInWatcher::running() {
    std::lock_guard hold(lock);
    return state == State::Owned;
}

std::vector<RegisteredItem> StandInWatcher::items() {
    std::lock_guard hold(lock);
    return registered;
}

std::size_t StandInWatcher::refused() {
    std::lock_guard hold(lock);
    return refusals;
}

void StandInWatcher::serve() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GMainLoop* own_loop = g_main_loop_new(context, FALSE);
    {
        std::lock_guard hold(lock);
        loop = own_loop;
    }
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GDBusConnection* bus =
        address ? g_dbus_connection_new_for_address_sync(
                      address,
                      GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                      nullptr, nullptr, &error)
                : nullptr;
    g_free(address);
    g_clear_error(&error);
    if (!bus) {
        finish(State::Failed);
    } else {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(WATCHER_XML, nullptr);
        static const GDBusInterfaceVTable vtable = {&StandInWatcher::on_call, &StandInWatcher::on_get, nullptr, {}};
        g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this, nullptr,
                                          nullptr);
        g_bus_own_name_on_connection(
            bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
                static_cast<StandInWatcher*>(self)->finish(State::Owned);
            },
            [](GDBusConnection*, const gchar*, gpointer self) {
                static_cast<StandInWatcher*>(self)->finish(State::Failed);
            },
            this, nullptr);
        g_main_loop_run(own_loop);
        g_dbus_node_info_unref(node);
        // Closed here, so the watcher's name is free again when the stand-in is gone.
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    }
    {
        std::lock_guard hold(lock);
        loop = nullptr;
    }
    g_main_loop_unref(own_loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void StandInWatcher::finish(State reached) {
    std::lock_guard hold(lock);
    if (state == State::Starting) state = reached;
    changed.notify_all();
}

void StandInWatcher::on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                             gpointer self) {
    auto* watcher = static_cast<StandInWatcher*>(self);
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0 && watcher->answer != Registrations::Taken) {
        {
            std::lock_guard hold(watcher->lock);
            ++watcher->refusals;
        }
        if (watcher->answer == Registrations::AnsweredWithError)
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                       "the stand-in host takes no items");
        // Else never answered: the item waits for a host that never shows it. The
        // invocation is dropped with the stand-in.
        return;
    }
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        // The item names its object path, or a bus name with the default path.
        RegisteredItem item =
            service[0] == '/' ? RegisteredItem{sender, service} : RegisteredItem{service, "/StatusNotifierItem"};
        {
            std::lock_guard hold(watcher->lock);
            watcher->registered.push_back(item);
        }
        g_dbus_connection_emit_signal(bus, nullptr, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                                      "StatusNotifierItemRegistered",
                                      g_variant_new("(s)", (item.bus_name + item.object_path).c_str()), nullptr);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StandInWatcher::on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                 GError**, gpointer self) {
    auto* watcher = static_cast<StandInWatcher*>(self);
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
    GVariantBuilder names;
    g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
    for (const auto& item : watcher->items())
        g_variant_builder_add(&names, "s", (item.bus_name + item.object_path).c_str());
    return g_variant_builder_end(&names);
}

GVariant* call_while_turning(const std::string& bus_name, const std::string& path, const char* interface,
                             const char* method, GVariant* parameters, std::string* failure) {
    struct Outcome {
        GVariant* reply = nullptr;
        GError* error = nullptr;
        bool done = false;
    } outcome;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) {
        if (failure) *failure = "no session bus";
        g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    // A loaded machine may take seconds to answer; the tests' own limits are the tighter ones.
    g_dbus_connection_call(
        bus, bus_name.c_str(), path.c_str(), interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000,
        nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* out = static_cast<Outcome*>(data);
            out->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &out->error);
            out->done = true;
        },
        &outcome);
    while (!outcome.done) g_main_context_iteration(nullptr, TRUE);
    if (outcome.error && failure) *failure = outcome.error->message;
    g_clear_error(&outcome.error);
    g_object_unref(bus);
    return outcome.reply;
}

std::string text_property(GVariant* properties, const char* name) {
    const gchar* value = nullptr;
    if (!g_variant_lookup(properties, name, "&s", &value) && !g_variant_lookup(properties, name, "&o", &value))
        return "(absent)";
    return value;
}

GVariant* item_properties(const RegisteredItem& item) {
    GVariant* reply = call_while_turning(item.bus_name, item.object_path, "org.freedesktop.DBus.Properties", "GetAll",
                                         g_variant_new("(s)", "org.kde.StatusNotifierItem"));
    if (!reply) return nullptr;
    GVariant* values = g_variant_get_child_value(reply, 0);
    g_variant_unref(reply);
    return values;
}

std::vector<ShownItem> menu_items(const RegisteredItem& item, const std::string& menu_path) {
    GVariant* reply = call_while_turning(item.bus_name, menu_path, "com.canonical.dbusmenu", "GetLayout",
                                         g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    std::vector<ShownItem> items;
    if (!reply) return items;
    guint revision;
    GVariant* root = nullptr;
    g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id;
        g_variant_get_child(child, 0, "i", &id);
        GVariant* properties = g_variant_get_child_value(child, 1);
        const gchar* label = "";
        g_variant_lookup(properties, "label", "&s", &label);
        gboolean enabled = TRUE, visible = TRUE;
        g_variant_lookup(properties, "enabled", "b", &enabled);
        g_variant_lookup(properties, "visible", "b", &visible);
        GVariant* type = g_variant_lookup_value(properties, "type", nullptr);
        GVariant* toggle = g_variant_lookup_value(properties, "toggle-type", nullptr);
        bool plain = enabled && visible && !type && !toggle;
        if (type) g_variant_unref(type);
        if (toggle) g_variant_unref(toggle);
        if (visible) items.push_back({id, label, plain});
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(reply);
    return items;
}

std::vector<ShownItem> served_menu_items(const RegisteredItem& item, const std::string& menu_path,
                                         std::chrono::milliseconds limit) {
    std::vector<ShownItem> items;
    testing_support::poll_until([&] { return !(items = menu_items(item, menu_path)).empty(); }, limit, 50ms);
    return items;
}

bool click(const RegisteredItem& item, const std::string& menu_path, int id, std::string* failure) {
    std::string why;
    GVariant* done = call_while_turning(item.bus_name, menu_path, "com.canonical.dbusmenu", "Event",
                                        g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u), &why);
    // A program may end on the click ("quit") before its answer goes out; the bus then
    // answers for it. The click was taken: how the program ended is for the test to see.
    if (!done && why.find("org.freedesktop.DBus.Error.NoReply") != std::string::npos &&
        why.find("disconnected") != std::string::npos)
        return true;
    if (!done && failure) *failure = why;
    if (!done) return false;
    g_variant_unref(done);
    return true;
}

}  // namespace tray_host
