#include "xembed_tray_standin.h"

#include <gdk/gdkx.h>
#include <gtk/gtkx.h>

#include <string>

namespace tray_host {
namespace {

constexpr long SYSTEM_TRAY_REQUEST_DOCK = 0;

Display* x_display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

Atom tray_selection() {
    std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(XDefaultScreen(x_display()));
    return XInternAtom(x_display(), name.c_str(), False);
}

}  // namespace

StandInXEmbedTray::StandInXEmbedTray() {
    manager = gtk_invisible_new();
    gtk_widget_realize(manager);
    GdkWindow* window = gtk_widget_get_window(manager);
    Window owner = GDK_WINDOW_XID(window);
    Display* display = x_display();
    Atom selection = tray_selection();
    XSetSelectionOwner(display, selection, owner, CurrentTime);
    owns_selection = XGetSelectionOwner(display, selection) == owner;
    gdk_window_add_filter(window, &StandInXEmbedTray::on_event, this);
    // Tells icons already waiting that a tray is here.
    XClientMessageEvent manager_event{};
    manager_event.type = ClientMessage;
    manager_event.window = XRootWindow(display, XDefaultScreen(display));
    manager_event.message_type = XInternAtom(display, "MANAGER", False);
    manager_event.format = 32;
    manager_event.data.l[0] = CurrentTime;
    manager_event.data.l[1] = static_cast<long>(selection);
    manager_event.data.l[2] = static_cast<long>(owner);
    XSendEvent(display, manager_event.window, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&manager_event));
    XFlush(display);
}

StandInXEmbedTray::~StandInXEmbedTray() {
    gdk_window_remove_filter(gtk_widget_get_window(manager), &StandInXEmbedTray::on_event, this);
    // A plug of this process that has gone is first let go by its socket.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    for (GtkWidget* socket : sockets) gtk_widget_destroy(gtk_widget_get_toplevel(socket));
    if (owns_selection) XSetSelectionOwner(x_display(), tray_selection(), None, CurrentTime);
    gtk_widget_destroy(manager);
    XFlush(x_display());
}

int StandInXEmbedTray::embedded() const {
    int count = 0;
    for (GtkWidget* socket : sockets)
        if (gtk_socket_get_plug_window(GTK_SOCKET(socket))) ++count;
    return count;
}

GdkFilterReturn StandInXEmbedTray::on_event(GdkXEvent* native, GdkEvent*, gpointer self) {
    auto* event = static_cast<XEvent*>(native);
    if (event->type != ClientMessage ||
        event->xclient.message_type != XInternAtom(x_display(), "_NET_SYSTEM_TRAY_OPCODE", False) ||
        event->xclient.data.l[1] != SYSTEM_TRAY_REQUEST_DOCK)
        return GDK_FILTER_CONTINUE;
    auto* tray = static_cast<StandInXEmbedTray*>(self);
    GtkWidget* holder = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* socket = gtk_socket_new();
    gtk_container_add(GTK_CONTAINER(holder), socket);
    gtk_widget_show_all(holder);
    gtk_socket_add_id(GTK_SOCKET(socket), static_cast<Window>(event->xclient.data.l[2]));
    tray->sockets.push_back(socket);
    return GDK_FILTER_REMOVE;
}

}  // namespace tray_host
