#pragma once
// The desktop's notification service (org.freedesktop.Notifications) through libnotify,
// which is loaded when first needed: without the library, or without a service to show
// the notice, nothing happens.

#include <functional>
#include <string>

namespace tray {

// GTK main loop thread. `on_click` runs there when the user clicks the notice.
void show_desktop_notice(const std::string& application, const std::string& title, const std::string& text,
                         std::function<void()> on_click);

}  // namespace tray
