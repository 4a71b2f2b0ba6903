// The PC's own address: the probe that presets the FTP server field, the check that the
// address changed since the entry was written (at start and whenever the system says
// the addresses changed) with its repair, and the field following the chosen printer.
#include <algorithm>
#include <chrono>

#include "common/particles.h"
#include "common/shown_value.h"
#include "environment/address_changes.h"
#include "environment/local_address.h"
#include "environment/settings_keys.h"
#include "shell/app.h"
#include "tray/tray_icon.h"
#include "window/device_address.h"

namespace {

constexpr const char* ADDRESS_CHANGED = "이 PC의 주소가 바뀌었습니다: ";
constexpr const char* REPAIR_NOTICE_TITLE = "이 PC의 주소가 바뀌었습니다";
// The tray menu's item while a repair waits: a notice leaves with the desktop's time-out.
constexpr const char* REPAIR_MENU_ITEM = "복합기 주소록 고치기";
constexpr std::size_t REPAIR_MENU_POSITION = 0;
// A new lease or network comes as a burst of word (an address goes, routes change, an
// address comes); the check waits until the burst has been quiet this long.
constexpr std::chrono::seconds ADDRESS_SETTLE_TIME{3};

}  // namespace

std::string App::local_address_towards(const std::string& host) const {
    return options.local_address_towards ? options.local_address_towards(host) : current_ip(host);
}

std::string App::default_device_host() const {
    return options.device_host.empty() ? std::string(DEFAULT_DEVICE_HOST) : options.device_host;
}

// Only an IPv4 printer address is probed (a port after it, as the device's web address
// may carry, is left out): a host name would be looked up on the window's thread, which
// must not wait for a name server.
std::string App::route_to_printer(int index) const {
    if (index < 0 || index >= static_cast<int>(printers.size())) return {};
    const std::string host = device_host(device_url(printers[static_cast<std::size_t>(index)].IP));
    return is_ipv4_address(host) ? local_address_towards(host) : std::string();
}

std::string App::address_towards_device() const {
    std::string routed = route_to_printer(printer_combo->selected_index());
    return routed.empty() ? local_address_towards(default_device_host()) : routed;
}

bool App::holds_address(const std::string& address) const {
    if (!is_ipv4_address(address)) return false;
    return options.is_own_address ? options.is_own_address(address) : is_own_address(address);
}

bool App::first_note_of(const std::string& change) {
    if (change == noted_address_change) return false;
    noted_address_change = change;
    return true;
}

// The system's word comes on a thread of its own (Windows, and the polling stand-in) or
// on ours (Linux); the check runs on ours either way.
void App::watch_addresses() {
    auto on_change = [post = gui_poster(), this] { post([this] { on_address_change(); }); };
    address_watch = options.watch_addresses ? options.watch_addresses(on_change) : watch_address_changes(on_change);
}

void App::on_address_change() {
    const unsigned change = ++address_changes;
    toolkit.after(ADDRESS_SETTLE_TIME, while_alive([this, change] {
        if (change == address_changes) check_addresses_again();
    }));
}

// The same check as at start, on the addresses as they are now; a field that the user
// has not typed into takes this PC's new address towards the device first.
void App::check_addresses_again() {
    if (vars.get("ftp_server") == ftp_server_by_program) {
        const std::string preset = address_towards_device();
        if (!preset.empty()) {
            ftp_server_by_program = preset;
            vars.set("ftp_server", preset);
        }
    }
    note_address_change();
}

// A DHCP lease that moved the PC leaves the device's entry pointing at the old address,
// and scans then fail without a word; the stored server tells what the entry holds.
// Each change is written once; an entry that holds this PC's address again has nothing
// left to repair.
void App::note_address_change() {
    const std::string stored = settings_text(settings, LAST_FTP_SERVER_KEY);
    const std::string now = vars.get("ftp_server");
    if (!is_ipv4_address(stored) || holds_address(stored)) {
        noted_address_change.clear();
        withdraw_address_repair();
        return;
    }
    const std::string device = settings_text(settings, LAST_DEVICE_URL_KEY);
    const std::string entry = settings_text(settings, LAST_DEVICE_ENTRY_NAME_KEY);
    // A new address not known yet (no network, no route): nothing to repair towards.
    if (device.empty() || entry.empty()) {
        if (now.empty() || now == stored || !first_note_of(stored + " → " + now)) return;
        write_log(ADDRESS_CHANGED + stored + " → " + now + ". 복합기 주소록 항목을 '수정'으로 고치세요.");
        return;
    }
    // On a PC with several networks the device may be reached through another one.
    std::string towards_device = now;
    const std::string host = device_host(device);
    if (is_ipv4_address(host)) {
        std::string routed = local_address_towards(host);
        if (!routed.empty()) towards_device = routed;
    }
    // An empty field (no route to the chosen printer) does not hide the remembered device's.
    if (towards_device.empty() || towards_device == stored || !first_note_of(stored + " → " + towards_device))
        return;
    address_repair = AddressRepair{device, entry, towards_device};
    write_log(ADDRESS_CHANGED + stored + " → " + towards_device + ". 복합기 주소록 항목 " +
              with_particle("'" + shown_value(entry) + "'", Particle::object) + " 고치려면 트레이 아이콘 메뉴의 \"" +
              REPAIR_MENU_ITEM + "\"를 누르거나 '수정'으로 고치세요.");
    // At start the tray comes later, and start_tray offers it then.
    if (tray_icon) offer_address_repair();
}

void App::offer_address_repair() {
    tray_icon->add_menu_item(REPAIR_MENU_POSITION, {REPAIR_MENU_ITEM, [this] { repair_address(); }});
    tray_icon->notify(REPAIR_NOTICE_TITLE,
                      "여기를 눌러 복합기 주소록 항목 " +
                          with_particle("'" + shown_value(address_repair->entry_name) + "'", Particle::object) +
                          " 새 주소 " + with_particle(address_repair->new_address, Particle::direction) + " 고치세요.",
                      [this] { repair_address(); });
}

void App::withdraw_address_repair() {
    address_repair.reset();
    if (tray_icon) tray_icon->remove_menu_item(REPAIR_MENU_ITEM);
}

// The form as a press of 수정 needs it, then the question that such a press asks; the
// settings and the device change only after a yes. A run that goes on is left alone.
void App::repair_address() {
    show_window();
    if (!address_repair || !operation_buttons.front().second->enabled()) return;
    const AddressRepair repair = *address_repair;
    auto listed = std::find_if(printers.begin(), printers.end(),
                               [&](const PrinterInfo& p) { return device_url(p.IP) == repair.device_url; });
    if (listed != printers.end()) {
        printer_combo->select(static_cast<int>(listed - printers.begin()));
        on_printer_selected();
    } else {
        // No longer listed: its address is used, and no other printer seems chosen.
        printer_combo->select(-1);
        printer_var.clear();
        vars.set("url", repair.device_url);
    }
    vars.set("entry_name", repair.entry_name);
    ftp_server_by_program = repair.new_address;
    vars.set("ftp_server", repair.new_address);
    select_operation("수정");
    if (!confirm_run(repair.entry_name, "수정")) return;
    withdraw_address_repair();
    start(true);
}

void App::follow_printer_route() {
    if (vars.get("ftp_server") != ftp_server_by_program) return;
    std::string routed = route_to_printer(printer_combo->selected_index());
    if (routed.empty()) return;
    ftp_server_by_program = routed;
    vars.set("ftp_server", routed);
}
