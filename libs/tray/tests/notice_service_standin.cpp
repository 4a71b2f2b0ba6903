#include "notice_service_standin.h"

#include "testing/time_scale.h"

namespace tray_host {
namespace {

using namespace std::chrono_literals;

constexpr const char* SERVICE_XML = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

// A sender that waits for its answer would wait this long and then go on.
constexpr auto LONGEST_HOLD = 5s;

}  // namespace

StandInNoticeService::StandInNoticeService(bool body_markup) : markup(body_markup) {
    thread = std::thread([this] { serve(); });
    std::unique_lock hold(lock);
    changed.wait_for(hold, testing_support::scaled(5s), [this] { return state != State::Starting; });
}

StandInNoticeService::~StandInNoticeService() {
    {
        std::lock_guard hold(lock);
        if (loop) g_main_loop_quit(loop);
    }
    if (thread.joinable()) thread.join();
}

bool StandInNoticeService::running() {
    std::lock_guard hold(lock);
    return state == State::Owned;
}

std::vector<ReceivedNotice> StandInNoticeService::notices() {
    std::lock_guard hold(lock);
    return received;
}

int StandInNoticeService::answered() {
    std::lock_guard hold(lock);
    return answered_count;
}

void StandInNoticeService::let_answers_go() {
    {
        std::lock_guard hold(lock);
        answers_free = true;
    }
    g_main_context_invoke(
        context, [](gpointer self) -> gboolean {
            static_cast<StandInNoticeService*>(self)->answer_held();
            return G_SOURCE_REMOVE;
        },
        this);
}

void StandInNoticeService::click(unsigned id) {
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                  "ActionInvoked", g_variant_new("(us)", id, "default"), nullptr);
}

void StandInNoticeService::answer_held() {
    std::vector<GDBusMethodInvocation*> answering;
    {
        std::lock_guard hold(lock);
        answering.swap(held);
    }
    for (auto* invocation : answering) {
        unsigned id = 0;
        {
            std::lock_guard hold(lock);
            id = static_cast<unsigned>(++answered_count);
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    }
}

void StandInNoticeService::serve() {
    context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GMainLoop* own_loop = g_main_loop_new(context, FALSE);
    {
        std::lock_guard hold(lock);
        loop = own_loop;
    }
    // A connection of its own, closed at the end, so the name is free again afterwards.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bus = address ? g_dbus_connection_new_for_address_sync(
                        address,
                        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                        nullptr, nullptr, nullptr)
                  : nullptr;
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(SERVICE_XML, nullptr);
    if (bus) {
        static const GDBusInterfaceVTable vtable = {&StandInNoticeService::on_call, nullptr, nullptr, {}};
        g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        g_bus_own_name_on_connection(
            bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
                auto* service = static_cast<StandInNoticeService*>(self);
                std::lock_guard hold(service->lock);
                if (service->state == State::Starting) service->state = State::Owned;
                service->changed.notify_all();
            },
            [](GDBusConnection*, const gchar*, gpointer self) {
                auto* service = static_cast<StandInNoticeService*>(self);
                std::lock_guard hold(service->lock);
                if (service->state == State::Starting) service->state = State::Failed;
                service->changed.notify_all();
            },
            this, nullptr);
        g_main_loop_run(own_loop);
        answer_held();
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
    } else {
        std::lock_guard hold(lock);
        state = State::Failed;
        changed.notify_all();
    }
    g_dbus_node_info_unref(node);
    {
        std::lock_guard hold(lock);
        loop = nullptr;
    }
    g_main_loop_unref(own_loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);  // with the hold's time-out, if it is still to come
}

void StandInNoticeService::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* service = static_cast<StandInNoticeService*>(self);
    if (g_strcmp0(method, "GetCapabilities") == 0) {
        const gchar* capabilities[] = {"body", "actions", "body-markup"};
        GVariant* list = g_variant_new_strv(capabilities, service->markup ? 3 : 2);
        g_dbus_method_invocation_return_value(invocation, g_variant_new_tuple(&list, 1));
        return;
    }
    if (g_strcmp0(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "tavro", "1", "1.2"));
        return;
    }
    if (g_strcmp0(method, "Notify") != 0) {
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    const gchar *application = nullptr, *summary = nullptr, *body = nullptr;
    GVariantIter* actions = nullptr;
    g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &application, nullptr, nullptr, &summary, &body, &actions,
                  nullptr, nullptr);
    ReceivedNotice notice{application, summary, body, {}};
    const gchar* action = nullptr;
    while (g_variant_iter_next(actions, "&s", &action)) notice.actions.push_back(action);
    g_variant_iter_free(actions);
    bool answer_now = false;
    {
        std::lock_guard hold(service->lock);
        service->received.push_back(notice);
        service->held.push_back(invocation);
        answer_now = service->answers_free;
    }
    if (answer_now) {
        service->answer_held();
        return;
    }
    // A sender that waits for the answer gets it at last, and the test sees it waited.
    GSource* later = g_timeout_source_new_seconds(static_cast<guint>(LONGEST_HOLD.count()));
    g_source_set_callback(
        later,
        [](gpointer self) -> gboolean {
            static_cast<StandInNoticeService*>(self)->answer_held();
            return G_SOURCE_REMOVE;
        },
        service, nullptr);
    g_source_attach(later, service->context);
    g_source_unref(later);
}

}  // namespace tray_host
