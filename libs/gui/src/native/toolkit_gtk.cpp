// The GTK3 backend's toolkit: gtk_main for the loop; g_idle_add and g_timeout_add (both
// safe from any thread) for posting and timers. Controls: controls_gtk.cpp; grids:
// grid_gtk.cpp; the window: window_gtk.cpp; dialogs: dialogs_gtk.cpp.
#include "gtk_backend.h"

#include <stdexcept>

namespace gui::gtk {

void run_guarded(const Callback& call) {
    try {
        if (call) call();
    } catch (...) {
    }
}

namespace {

class GtkToolkit : public Toolkit {
public:
    explicit GtkToolkit(ButtonLabels labels) : labels(std::move(labels)) {
        if (!gtk_init_check(nullptr, nullptr))
            throw std::runtime_error("GTK could not open the display (is DISPLAY set?)");
    }

    Window& create_window() override {
        windows.push_back(make_main_window(*this, labels));
        return *windows.back();
    }

    void run() override {
        for (const auto& window : windows)
            if (window->destroyed()) return;
        gtk_main();
    }

    void post(Callback call) override {
        g_idle_add_full(G_PRIORITY_DEFAULT, &GtkToolkit::fire, new Callback(std::move(call)), &GtkToolkit::release);
    }

    void after(std::chrono::milliseconds delay, Callback call) override {
        g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &GtkToolkit::fire,
                           new Callback(std::move(call)), &GtkToolkit::release);
    }

private:
    static gboolean fire(gpointer call) {
        run_guarded(*static_cast<Callback*>(call));
        return G_SOURCE_REMOVE;
    }
    static void release(gpointer call) { delete static_cast<Callback*>(call); }

    const ButtonLabels labels;
    std::vector<std::unique_ptr<MainWindow>> windows;
};

}  // namespace
}  // namespace gui::gtk

namespace gui {

std::unique_ptr<Toolkit> make_native_toolkit(ButtonLabels labels) {
    return std::make_unique<gtk::GtkToolkit>(std::move(labels));
}

}  // namespace gui
