// tray-host-standin: a stand-in tray host for process tests on Linux. Run it on the
// test's session bus beside the program under test; it prints "ready", then one line
// "item <bus name> <object path>" for each icon that registers, and answers commands
// read from standard input, one a line, about the latest icon:
//   menu           "menu <label>|<label>|..." (plain items only; "menu-error <why>" else)
//   click <label>  clicks that menu entry: "clicked <label>" or "click-error <why>"
//   status         "status <Active|Passive|...>", or "status gone" once the icon left the bus
// With --refuse it takes no registration (never answers one) and prints "refused" for each.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "tray_host_standin.h"

using namespace tray_host;

namespace {

constexpr auto MENU_LIMIT = std::chrono::seconds(5);

// The icon's menu path, or empty when the icon is not (or no more) on the bus.
std::string menu_path_of(const RegisteredItem& item, std::string* status = nullptr) {
    GVariant* values = item_properties(item);
    if (!values) return {};
    std::string path = text_property(values, "Menu");
    if (status) *status = text_property(values, "Status");
    g_variant_unref(values);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    const bool refuse = argc > 1 && std::string(argv[1]) == "--refuse";
    using Registrations = StandInWatcher::Registrations;
    StandInWatcher watcher(refuse ? Registrations::NeverAnswered : Registrations::Taken);
    if (!watcher.running()) {
        std::cout << "failed: cannot own org.kde.StatusNotifierWatcher" << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    std::size_t announced = 0;
    std::size_t refusals_told = 0;
    std::thread([&watcher, &announced, &refusals_told] {
        for (;;) {
            auto items = watcher.items();
            for (; announced < items.size(); ++announced)
                std::cout << "item " << items[announced].bus_name << " " << items[announced].object_path << std::endl;
            for (std::size_t refused = watcher.refused(); refusals_told < refused; ++refusals_told)
                std::cout << "refused" << std::endl;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();

    std::string line;
    while (std::getline(std::cin, line)) {
        auto items = watcher.items();
        if (items.empty()) {
            std::cout << "error no icon has registered" << std::endl;
            continue;
        }
        const RegisteredItem& item = items.back();
        if (line == "status") {
            std::string status;
            std::string path = menu_path_of(item, &status);
            std::cout << "status " << (path.empty() ? "gone" : status) << std::endl;
        } else if (line == "menu") {
            std::string path = menu_path_of(item);
            std::string shown;
            bool all_plain = !path.empty();
            for (const auto& entry : path.empty() ? std::vector<ShownItem>{} : served_menu_items(item, path, MENU_LIMIT)) {
                shown += (shown.empty() ? "" : "|") + entry.label;
                all_plain = all_plain && entry.plain;
            }
            if (all_plain) std::cout << "menu " << shown << std::endl;
            else std::cout << "menu-error not a plain menu: " << shown << std::endl;
        } else if (line.rfind("click ", 0) == 0) {
            std::string label = line.substr(6);
            std::string path = menu_path_of(item);
            int id = -1;
            for (const auto& entry : path.empty() ? std::vector<ShownItem>{} : served_menu_items(item, path, MENU_LIMIT))
                if (entry.label == label) id = entry.id;
            std::string failure;
            if (id < 0) std::cout << "click-error no entry " << label << std::endl;
            else if (!click(item, path, id, &failure)) std::cout << "click-error the call failed: " << failure << std::endl;
            else std::cout << "clicked " << label << std::endl;
        } else {
            std::cout << "error unknown command " << line << std::endl;
        }
    }
    return 0;
}
