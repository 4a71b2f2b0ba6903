#include "tray/tray_icon.h"

namespace tray {

HeadlessTrayIcon::HeadlessTrayIcon(TrayIconOptions options) : given(std::move(options)) {}

void HeadlessTrayIcon::stop() { is_stopped = true; }

bool HeadlessTrayIcon::stopped() const { return is_stopped; }

std::vector<std::string> HeadlessTrayIcon::menu_texts() const {
    std::vector<std::string> texts;
    for (const auto& item : given.menu) texts.push_back(item.text);
    return texts;
}

void HeadlessTrayIcon::choose(const std::string& text) {
    if (is_stopped) throw std::out_of_range("tray menu item \"" + text + "\": the icon is stopped");
    for (const auto& item : given.menu) {
        if (item.text == text) {
            given.post(item.action);
            return;
        }
    }
    throw std::out_of_range("tray menu item \"" + text + "\": no such item");
}

}  // namespace tray
