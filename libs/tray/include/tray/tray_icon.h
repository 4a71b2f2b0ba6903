#pragma once
// An icon in the desktop's notification area (the system tray) with a context menu.
//
// Menu actions never run on the tray's own thread: the icon hands each chosen action
// to the caller's post function, which runs it on the caller's GUI thread. So the
// library needs to know nothing about the program that uses it.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tray {

using Action = std::function<void()>;
// Hands a call to the GUI thread; may be called from any thread and must not block.
using PostFunction = std::function<void(Action)>;

struct MenuItem {
    std::string text;  // UTF-8
    Action action;
};

struct TrayIconOptions {
    std::string identifier;
    std::string title;  // shown when the pointer rests on the icon
    // Read as an icon when it exists; otherwise (also when empty or unreadable) the
    // icon is a white 64x64 square.
    std::filesystem::path image_file;
    // Always enabled, unchecked, no separator and no default item.
    std::vector<MenuItem> menu;
    PostFunction post;
    // Posted (through `post`) with the new value each time usable() changes, never
    // after stop(); may be empty.
    std::function<void(bool usable)> on_usable_change = {};
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Removes the icon from the notification area and ends its loop. Any thread;
    // harmless when repeated. The icon is gone when this returns.
    virtual void stop() = 0;
    virtual bool stopped() const = 0;
    // Whether the user can reach the icon now: it is shown by a tray host (Linux: the
    // indicator registered with a StatusNotifier host, or its plain status icon embedded
    // in an XEmbed tray; Windows: the notification area took it). A tray host may come
    // or go at any time; without one a hidden window could not come back. False once
    // stopped. Any thread.
    virtual bool usable() const = 0;
    // Puts an item into the menu at `position` (at the end when past it), an item of the
    // same text taken away first; remove_menu_item takes the item of that text away, and
    // does nothing when there is none. For menus that change with the program's state.
    // GUI thread; harmless on a stopped icon.
    virtual void add_menu_item(std::size_t position, MenuItem item) = 0;
    virtual void remove_menu_item(const std::string& text) = 0;
    // A short notice beside the icon: Windows shows the icon's balloon; Linux the
    // desktop's notification service where there is one, else nothing. Clicking it posts
    // `on_click` like a menu action. GUI thread; never blocks for long and never throws.
    virtual void notify(const std::string& title, const std::string& text, Action on_click) = 0;
};

class TrayUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's own tray icon, shown when this returns.
// Windows: a hidden window on a thread of the icon's own owns the icon and runs its
// message loop (class "TrayIconWindow", titled with the identifier); the icon comes back
// when Explorer restarts. Linux: an AppIndicator on the
// GTK main loop, so call it on the GUI thread after GTK is initialised; it shows up once
// the loop has the session bus's answer, and waits for none.
// A desktop without a tray host yet still gets the icon, not usable() until a host shows
// it. Throws TrayUnavailable when the icon cannot be set up (no display, nowhere to put
// its image; the text says why).
std::shared_ptr<TrayIcon> make_native_tray_icon(TrayIconOptions options);

// A tray icon that draws nothing, for tests: it keeps the options and lets a test
// choose menu items, which post their actions exactly like a real icon.
class HeadlessTrayIcon : public TrayIcon {
public:
    explicit HeadlessTrayIcon(TrayIconOptions options);

    void stop() override;
    bool stopped() const override;
    // True from the start until stop() or set_usable(false).
    bool usable() const override;
    // Plays a tray host coming or going: posts on_usable_change when the value changes.
    void set_usable(bool usable);
    // Kept for the test; nothing is shown.
    void notify(const std::string& title, const std::string& text, Action on_click) override;
    void add_menu_item(std::size_t position, MenuItem item) override;
    void remove_menu_item(const std::string& text) override;

    struct Notice {
        std::string title, text;
    };
    std::vector<Notice> notices() const;
    // Posts the click action of the latest notice; throws std::out_of_range when none was shown.
    void click_notice();

    // The options as given (its menu as it was first given; menu_texts() has it now).
    const TrayIconOptions& options() const { return given; }
    std::vector<std::string> menu_texts() const;
    // Posts the action of the item with this text; throws std::out_of_range when the
    // menu has no such item or the icon has been stopped.
    void choose(const std::string& text);

private:
    const TrayIconOptions given;
    mutable std::mutex menu_lock;
    std::vector<MenuItem> menu;
    std::atomic<bool> is_stopped{false};
    std::atomic<bool> is_usable{true};
    mutable std::mutex notice_lock;
    std::vector<Notice> shown;
    Action latest_click;
};

}  // namespace tray
