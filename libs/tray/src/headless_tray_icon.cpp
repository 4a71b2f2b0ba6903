#include "tray/tray_icon.h"

#include "menu_items.h"

namespace tray {

HeadlessTrayIcon::HeadlessTrayIcon(TrayIconOptions options) : given(std::move(options)), menu(given.menu) {}

void HeadlessTrayIcon::stop() { is_stopped = true; }

bool HeadlessTrayIcon::stopped() const { return is_stopped; }

bool HeadlessTrayIcon::usable() const { return is_usable && !is_stopped; }

void HeadlessTrayIcon::set_usable(bool usable) {
    if (is_stopped || is_usable.exchange(usable) == usable) return;
    if (given.on_usable_change) given.post([change = given.on_usable_change, usable] { change(usable); });
}

std::vector<std::string> HeadlessTrayIcon::menu_texts() const {
    std::lock_guard hold(menu_lock);
    std::vector<std::string> texts;
    for (const auto& item : menu) texts.push_back(item.text);
    return texts;
}

void HeadlessTrayIcon::choose(const std::string& text) {
    if (is_stopped) throw std::out_of_range("tray menu item \"" + text + "\": the icon is stopped");
    Action chosen;
    {
        std::lock_guard hold(menu_lock);
        for (const auto& item : menu)
            if (item.text == text) chosen = item.action;
    }
    if (!chosen) throw std::out_of_range("tray menu item \"" + text + "\": no such item");
    given.post(chosen);
}

void HeadlessTrayIcon::add_menu_item(std::size_t position, MenuItem item) {
    std::lock_guard hold(menu_lock);
    put_menu_item(menu, position, std::move(item));
}

void HeadlessTrayIcon::remove_menu_item(const std::string& text) {
    std::lock_guard hold(menu_lock);
    take_menu_item(menu, text);
}

void HeadlessTrayIcon::notify(const std::string& title, const std::string& text, Action on_click) {
    std::lock_guard hold(notice_lock);
    if (is_stopped) return;
    shown.push_back({title, text});
    latest_click = std::move(on_click);
}

std::vector<HeadlessTrayIcon::Notice> HeadlessTrayIcon::notices() const {
    std::lock_guard hold(notice_lock);
    return shown;
}

void HeadlessTrayIcon::click_notice() {
    Action click;
    {
        std::lock_guard hold(notice_lock);
        if (shown.empty()) throw std::out_of_range("tray notice: none was shown");
        click = latest_click;
    }
    given.post(click);
}

}  // namespace tray
