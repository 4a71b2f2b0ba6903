// xembed-tray-standin: a stand-in XEmbed system tray in a process of its own, as a
// desktop's panel is. On the display it is given it prints "ready" once it owns the
// tray selection, then "embedded N" each time the number of embedded icons changes;
// it runs until it is ended.
#include <gtk/gtk.h>

#include <iostream>

#include "xembed_tray_standin.h"

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::cout << "failed: no display" << std::endl;
        return 1;
    }
    tray_host::StandInXEmbedTray tray;
    if (!tray.running()) {
        std::cout << "failed: cannot own the tray selection" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    static int told = 0;
    g_timeout_add(
        20,
        [](gpointer standin) -> gboolean {
            int now = static_cast<tray_host::StandInXEmbedTray*>(standin)->embedded();
            if (now != told) std::cout << "embedded " << (told = now) << std::endl;
            return G_SOURCE_CONTINUE;
        },
        &tray);
    gtk_main();
}
