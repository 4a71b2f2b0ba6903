#pragma once
// A stand-in tray host for tests on Linux: a StatusNotifierWatcher on the session bus
// that takes AppIndicator registrations, and the calls a desktop shell makes to read an
// item and its menu and to click a menu entry.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tray_host {

// Where a registered item lives on the bus.
struct RegisteredItem {
    std::string bus_name;
    std::string object_path;
};

// Owns the watcher's name on a connection and a thread of its own, so it answers
// while the thread that made it is busy (for instance running GTK's main loop).
class StandInWatcher {
public:
    // How the host answers RegisterStatusNotifierItem. Either refusal shows no icon, and
    // refused() counts them.
    enum class Registrations {
        Taken,
        NeverAnswered,      // a host stuck at logon
        AnsweredWithError,  // a host that turns the item down
    };
    explicit StandInWatcher(Registrations answer = Registrations::Taken);
    ~StandInWatcher();
    StandInWatcher(const StandInWatcher&) = delete;
    StandInWatcher& operator=(const StandInWatcher&) = delete;

    bool running();
    std::vector<RegisteredItem> items();
    std::size_t refused();

private:
    enum class State { Starting, Owned, Failed };
    void serve();
    void finish(State reached);
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                        GDBusMethodInvocation*, gpointer);
    static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                            gpointer);

    std::thread thread;
    GMainLoop* loop = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    State state = State::Starting;
    std::vector<RegisteredItem> registered;
    const Registrations answer;
    std::size_t refusals = 0;
};

// A D-Bus call whose reply is awaited by turning the calling thread's default main
// loop, so an icon served on that loop can answer. Null (and the error's text in
// failure) when the call fails.
GVariant* call_while_turning(const std::string& bus_name, const std::string& path, const char* interface,
                             const char* method, GVariant* parameters, std::string* failure = nullptr);

// A text or object-path entry of an a{sv} dictionary; "(absent)" when missing.
std::string text_property(GVariant* properties, const char* name);

// A top-level menu entry as the host sees it. plain: enabled, visible, no separator,
// no check mark.
struct ShownItem {
    int id;
    std::string label;
    bool plain;
};
std::vector<ShownItem> menu_items(const RegisteredItem& item, const std::string& menu_path);
// The same once the menu is served: an icon may register before its menu is on the bus
// (each goes through a bus request of its own), as a host sees on a loaded machine.
// Empty when nothing is served within the limit (scaled by TAVRO_TEST_TIME_SCALE).
std::vector<ShownItem> served_menu_items(const RegisteredItem& item, const std::string& menu_path,
                                         std::chrono::milliseconds limit);

// The item's properties of org.kde.StatusNotifierItem as an a{sv}, or null.
GVariant* item_properties(const RegisteredItem& item);

// Clicks the menu entry as a shell does; false (and why in failure) when the call fails.
bool click(const RegisteredItem& item, const std::string& menu_path, int id, std::string* failure = nullptr);

}  // namespace tray_host
