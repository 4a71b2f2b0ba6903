#include "late_session_bus.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

std::atomic<int> held_back_ms{0};

thread_local int slow_call_delay_ms = 0;
std::atomic<int> slow_calls{0};

// On a thread made slow: the bus "takes" this long to answer.
void answer_late_on_slow_thread() {
    if (slow_call_delay_ms == 0) return;
    ++slow_calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(slow_call_delay_ms));
}

bool comes_from_indicator_library(GAsyncReadyCallback callback) {
    Dl_info info{};
    return dladdr(reinterpret_cast<void*>(callback), &info) && info.dli_fname &&
           std::strstr(info.dli_fname, "appindicator");
}

struct HeldAnswer {
    GAsyncReadyCallback callback;
    gpointer user_data;
    GAsyncResult* result = nullptr;
};

}  // namespace

namespace late_session_bus {

void hold_back_next_indicator_request(std::chrono::milliseconds delay) {
    held_back_ms = static_cast<int>(delay.count());
}

SlowCallsOnThisThread::SlowCallsOnThisThread(std::chrono::milliseconds delay) {
    slow_calls = 0;
    slow_call_delay_ms = static_cast<int>(delay.count());
}

SlowCallsOnThisThread::~SlowCallsOnThisThread() { slow_call_delay_ms = 0; }

int SlowCallsOnThisThread::calls() const { return slow_calls.load(); }

}  // namespace late_session_bus

// The program's own g_bus_get comes before GIO's for the libraries it loads.
extern "C" void g_bus_get(GBusType bus_type, GCancellable* cancellable, GAsyncReadyCallback callback,
                          gpointer user_data) {
    using Original = void (*)(GBusType, GCancellable*, GAsyncReadyCallback, gpointer);
    static auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, "g_bus_get"));
    int delay = held_back_ms.load();
    if (delay == 0 || !comes_from_indicator_library(callback) || !held_back_ms.compare_exchange_strong(delay, 0)) {
        original(bus_type, cancellable, callback, user_data);
        return;
    }
    auto* held = new HeldAnswer{callback, user_data};
    original(
        bus_type, cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            static_cast<HeldAnswer*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
        },
        held);
    g_timeout_add(
        delay,
        [](gpointer data) -> gboolean {
            auto* held = static_cast<HeldAnswer*>(data);
            if (!held->result) return G_SOURCE_CONTINUE;  // the bus itself is slower still
            held->callback(nullptr, held->result, held->user_data);
            g_object_unref(held->result);
            delete held;
            return G_SOURCE_REMOVE;
        },
        held);
}

extern "C" GDBusConnection* g_bus_get_sync(GBusType bus_type, GCancellable* cancellable, GError** error) {
    using Original = GDBusConnection* (*)(GBusType, GCancellable*, GError**);
    static auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, "g_bus_get_sync"));
    answer_late_on_slow_thread();
    return original(bus_type, cancellable, error);
}

extern "C" GVariant* g_dbus_connection_call_sync(GDBusConnection* bus, const gchar* bus_name, const gchar* object_path,
                                                 const gchar* interface_name, const gchar* method_name,
                                                 GVariant* parameters, const GVariantType* reply_type,
                                                 GDBusCallFlags flags, gint timeout_msec, GCancellable* cancellable,
                                                 GError** error) {
    using Original = GVariant* (*)(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                                   const GVariantType*, GDBusCallFlags, gint, GCancellable*, GError**);
    static auto original = reinterpret_cast<Original>(dlsym(RTLD_NEXT, "g_dbus_connection_call_sync"));
    answer_late_on_slow_thread();
    return original(bus, bus_name, object_path, interface_name, method_name, parameters, reply_type, flags,
                    timeout_msec, cancellable, error);
}
