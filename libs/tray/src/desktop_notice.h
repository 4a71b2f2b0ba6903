#pragma once
// The desktop's notification service (org.freedesktop.Notifications), asked over the
// session bus without waiting for its answers: without a bus or a service to show the
// notice, nothing happens.

#include <functional>
#include <string>

namespace tray {

// GTK main loop thread; returns at once. The text is shown as it is, also where the
// service reads markup. `on_click` runs on that thread when the user clicks the notice.
void show_desktop_notice(const std::string& application, const std::string& title, const std::string& text,
                         std::function<void()> on_click);

}  // namespace tray
