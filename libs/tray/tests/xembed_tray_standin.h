#pragma once
// A stand-in XEmbed system tray for tests on Linux: it owns the screen's tray selection
// on this process's GTK display and embeds each icon that asks to dock, on the GTK main
// loop of the thread that made it. Tests run it as a program of its own
// (xembed_tray_standin_main.cpp): a panel is another process.

#include <gtk/gtk.h>

#include <vector>

namespace tray_host {

class StandInXEmbedTray {
public:
    StandInXEmbedTray();
    ~StandInXEmbedTray();
    StandInXEmbedTray(const StandInXEmbedTray&) = delete;
    StandInXEmbedTray& operator=(const StandInXEmbedTray&) = delete;

    bool running() const { return owns_selection; }
    // Icons that asked to dock and are embedded now.
    int embedded() const;

private:
    static GdkFilterReturn on_event(GdkXEvent* event, GdkEvent*, gpointer self);

    GtkWidget* manager = nullptr;  // the selection owner's window
    std::vector<GtkWidget*> sockets;
    bool owns_selection = false;
};

}  // namespace tray_host
