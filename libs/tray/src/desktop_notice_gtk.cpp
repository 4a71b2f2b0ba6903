#include "desktop_notice.h"

#include <dlfcn.h>
#include <glib-object.h>

namespace tray {
namespace {

// The few libnotify calls used, looked up in libnotify.so.4 (Debian's libnotify4).
struct Libnotify {
    using Notification = void;
    using ActionCallback = void (*)(Notification*, char*, gpointer);
    gboolean (*init)(const char*) = nullptr;
    Notification* (*create)(const char*, const char*, const char*) = nullptr;
    void (*add_action)(Notification*, const char*, const char*, ActionCallback, gpointer, GFreeFunc) = nullptr;
    gboolean (*show)(Notification*, GError**) = nullptr;
    bool usable = false;

    Libnotify() {
        void* library = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        init = reinterpret_cast<decltype(init)>(dlsym(library, "notify_init"));
        create = reinterpret_cast<decltype(create)>(dlsym(library, "notify_notification_new"));
        add_action = reinterpret_cast<decltype(add_action)>(dlsym(library, "notify_notification_add_action"));
        show = reinterpret_cast<decltype(show)>(dlsym(library, "notify_notification_show"));
        usable = init && create && add_action && show;
    }
};

const Libnotify& libnotify(const std::string& application) {
    static Libnotify loaded;
    static bool initialised = loaded.usable && loaded.init(application.c_str());
    static const Libnotify none;
    return initialised ? loaded : none;
}

void on_action(void*, char*, gpointer click) { (*static_cast<std::function<void()>*>(click))(); }
void forget_click(gpointer click) { delete static_cast<std::function<void()>*>(click); }
void on_closed(GObject* notice, gpointer) { g_object_unref(notice); }

}  // namespace

void show_desktop_notice(const std::string& application, const std::string& title, const std::string& text,
                         std::function<void()> on_click) {
    const Libnotify& notify = libnotify(application);
    if (!notify.usable) return;
    void* notice = notify.create(title.c_str(), text.c_str(), nullptr);
    if (!notice) return;
    // "default" is the action of a click on the notice itself.
    notify.add_action(notice, "default", title.c_str(), on_action, new std::function<void()>(std::move(on_click)),
                      forget_click);
    GError* error = nullptr;
    if (!notify.show(notice, &error)) {
        g_clear_error(&error);
        g_object_unref(notice);
        return;
    }
    // Kept until the service says it closed, so that a click can still reach it.
    g_signal_connect(notice, "closed", G_CALLBACK(on_closed), nullptr);
}

}  // namespace tray
