// The real AppIndicator icon, seen from the tray host's side: a stand-in
// StatusNotifierWatcher on the session bus takes the icon's registration, and the test
// reads the item and its menu over D-Bus and clicks the items as a desktop shell would.
// Needs a display and a private session bus (the test is registered under xvfb-run and
// dbus-run-session); it skips where either is missing.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tray/tray_icon.h"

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

// Where a registered item lives on the bus.
struct RegisteredItem {
    std::string bus_name;
    std::string object_path;
};

// A minimal tray host: owns the watcher's name on a connection and a thread of its own,
// so it answers while the test thread runs GTK's main loop.
class StandInWatcher {
public:
    StandInWatcher() {
        thread = std::thread([this] { serve(); });
        std::unique_lock hold(lock);
        changed.wait_for(hold, 5s, [this] { return state != State::Starting; });
    }
    ~StandInWatcher() {
        if (loop) {
            g_main_loop_quit(loop);
        }
        if (thread.joinable()) thread.join();
    }
    bool running() {
        std::lock_guard hold(lock);
        return state == State::Owned;
    }
    std::vector<RegisteredItem> items() {
        std::lock_guard hold(lock);
        return registered;
    }

private:
    enum class State { Starting, Owned, Failed };

    void serve() {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        loop = g_main_loop_new(context, FALSE);
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        GDBusConnection* bus = address ? g_dbus_connection_new_for_address_sync(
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
            g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                              nullptr, nullptr);
            g_bus_own_name_on_connection(
                bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, gpointer self) {
                    static_cast<StandInWatcher*>(self)->finish(State::Owned);
                },
                [](GDBusConnection*, const gchar*, gpointer self) {
                    static_cast<StandInWatcher*>(self)->finish(State::Failed);
                },
                this, nullptr);
            g_main_loop_run(loop);
            g_dbus_node_info_unref(node);
            g_object_unref(bus);
        }
        g_main_loop_unref(loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    void finish(State reached) {
        std::lock_guard hold(lock);
        if (state == State::Starting) state = reached;
        changed.notify_all();
    }

    static void on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* watcher = static_cast<StandInWatcher*>(self);
        if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
            const gchar* service = nullptr;
            g_variant_get(parameters, "(&s)", &service);
            // The item names its object path, or a bus name with the default path.
            RegisteredItem item = service[0] == '/' ? RegisteredItem{sender, service}
                                                    : RegisteredItem{service, "/StatusNotifierItem"};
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

    static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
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

    std::thread thread;
    GMainLoop* loop = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    State state = State::Starting;
    std::vector<RegisteredItem> registered;
};

// A D-Bus call from the GUI thread, whose main loop keeps turning meanwhile (the icon
// answers on that loop). Null with the error's text when the call fails.
GVariant* call_while_turning(const std::string& bus_name, const std::string& path, const char* interface,
                             const char* method, GVariant* parameters, std::string* failure = nullptr) {
    struct Outcome {
        GVariant* reply = nullptr;
        GError* error = nullptr;
        bool done = false;
    } outcome;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    g_dbus_connection_call(
        bus, bus_name.c_str(), path.c_str(), interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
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

// The menu's top-level items as the host sees them: id, label and the other
// properties that would mark a separator, a check mark, a default or a disabled item.
struct ShownItem {
    int id;
    std::string label;
    bool plain;
};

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
        GVariant* properties = nullptr;
        g_variant_get_child(child, 0, "i", &id);
        properties = g_variant_get_child_value(child, 1);
        const gchar* label = "";
        g_variant_lookup(properties, "label", "&s", &label);
        gboolean enabled = TRUE, visible = TRUE;
        g_variant_lookup(properties, "enabled", "b", &enabled);
        g_variant_lookup(properties, "visible", "b", &visible);
        bool plain = enabled && visible && !g_variant_lookup_value(properties, "type", nullptr) &&
                     !g_variant_lookup_value(properties, "toggle-type", nullptr);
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

template <class Condition>
bool turn_until(Condition condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class NativeTrayIcon : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) GTEST_SKIP() << "no session bus";
        g_object_unref(bus);
    }

    tray::TrayIconOptions options() {
        return {"tray-test", "Tray test", {},
                {{"열기", [this] { chosen.push_back("열기"); }}, {"종료", [this] { chosen.push_back("종료"); }}},
                [this](tray::Action action) { posted.push_back(std::move(action)); }};
    }

    std::vector<tray::Action> posted;
    std::vector<std::string> chosen;
};

TEST_F(NativeTrayIcon, WithoutATrayHostThereIsNoIcon) {
    EXPECT_THROW(tray::make_native_tray_icon(options()), tray::TrayUnavailable);
}

TEST_F(NativeTrayIcon, HostSeesTheIconAndItsPlainMenuAndAClickPostsTheItem) {
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.running()) << "the stand-in tray host could not take the watcher's name";
    auto icon = tray::make_native_tray_icon(options());
    ASSERT_TRUE(turn_until([&] { return !watcher.items().empty(); }, 5s)) << "the icon never registered";
    RegisteredItem item = watcher.items().front();

    GVariant* properties = call_while_turning(item.bus_name, item.object_path, "org.freedesktop.DBus.Properties",
                                              "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"));
    ASSERT_NE(nullptr, properties);
    GVariant* values = g_variant_get_child_value(properties, 0);
    EXPECT_EQ("tray-test", text_property(values, "Id"));
    EXPECT_EQ("Tray test", text_property(values, "Title"));
    EXPECT_EQ("Active", text_property(values, "Status"));
    std::string theme_path = text_property(values, "IconThemePath");
    std::string icon_name = text_property(values, "IconName");
    EXPECT_TRUE(g_file_test((theme_path + "/" + icon_name + ".png").c_str(), G_FILE_TEST_EXISTS))
        << "the white image is written where the host looks: " << theme_path << "/" << icon_name;
    std::string menu_path = text_property(values, "Menu");
    g_variant_unref(values);
    g_variant_unref(properties);

    auto items = menu_items(item, menu_path);
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ("열기", items[0].label);
    EXPECT_EQ("종료", items[1].label);
    EXPECT_TRUE(items[0].plain && items[1].plain) << "enabled, unchecked, no separator";

    for (std::size_t i : {1u, 0u}) {
        chosen.clear();
        posted.clear();
        GVariant* done = call_while_turning(item.bus_name, menu_path, "com.canonical.dbusmenu", "Event",
                                            g_variant_new("(isvu)", items[i].id, "clicked", g_variant_new_int32(0), 0u));
        ASSERT_NE(nullptr, done);
        g_variant_unref(done);
        ASSERT_TRUE(turn_until([&] { return !posted.empty(); }, 2s)) << items[i].label << " posted nothing";
        EXPECT_TRUE(chosen.empty()) << "the action runs only when the posted call runs";
        posted.front()();
        EXPECT_EQ(std::vector<std::string>{items[i].label}, chosen);
    }

    icon->stop();
    EXPECT_TRUE(icon->stopped());
    std::string failure;
    GVariant* status = call_while_turning(item.bus_name, item.object_path, "org.freedesktop.DBus.Properties", "Get",
                                          g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Status"), &failure);
    if (status) {
        GVariant* inner = nullptr;
        g_variant_get(status, "(v)", &inner);
        EXPECT_STREQ("Passive", g_variant_get_string(inner, nullptr)) << "a stopped icon leaves the tray";
        g_variant_unref(inner);
        g_variant_unref(status);
    }
    EXPECT_FALSE(g_file_test(theme_path.c_str(), G_FILE_TEST_EXISTS)) << "its image folder is removed";
}

}  // namespace
