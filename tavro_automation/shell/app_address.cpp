// The PC's own address: the probe that presets the FTP server field, the note that the
// address changed since the last run with its repair, and the field following the
// chosen printer.
#include <algorithm>

#include "environment/local_address.h"
#include "environment/settings_keys.h"
#include "shell/app.h"
#include "tray/tray_icon.h"
#include "window/device_address.h"

namespace {

constexpr const char* ADDRESS_CHANGED = "이 PC의 주소가 바뀌었습니다: ";
constexpr const char* REPAIR_NOTICE_TITLE = "이 PC의 주소가 바뀌었습니다";

// "10.0.0.5" of "http://10.0.0.5:8080/..."; the text itself when it has no scheme.
std::string host_of(const std::string& url) {
    std::string rest = url;
    if (auto scheme = rest.find("://"); scheme != std::string::npos) rest.erase(0, scheme + 3);
    return rest.substr(0, rest.find_first_of(":/"));
}

}  // namespace

std::string App::local_address_towards(const std::string& host) const {
    return options.local_address_towards ? options.local_address_towards(host) : current_ip(host);
}

// A DHCP lease that moved the PC leaves the device's entry pointing at the old address,
// and scans then fail without a word; the stored server tells what the entry holds.
void App::note_address_change() {
    const std::string stored = settings_text(settings, LAST_FTP_SERVER_KEY);
    const std::string now = vars.get("ftp_server");
    if (stored.empty() || now.empty() || !is_ipv4_address(stored)) return;
    bool own = options.is_own_address ? options.is_own_address(stored) : is_own_address(stored);
    if (own) return;
    const std::string device = settings_text(settings, LAST_DEVICE_URL_KEY);
    const std::string entry = settings_text(settings, LAST_DEVICE_ENTRY_NAME_KEY);
    if (device.empty() || entry.empty()) {
        write_log(ADDRESS_CHANGED + stored + " → " + now + ". 복합기 주소록 항목을 '수정'으로 고치세요.");
        return;
    }
    // On a PC with several networks the device may be reached through another one.
    std::string towards_device = now;
    const std::string host = host_of(device);
    if (is_ipv4_address(host)) {
        std::string routed = local_address_towards(host);
        if (!routed.empty()) towards_device = routed;
    }
    address_repair = AddressRepair{device, entry, towards_device};
    write_log(ADDRESS_CHANGED + stored + " → " + towards_device + ". 복합기 주소록 항목 '" + entry +
              "'을(를) 고치려면 알림 \"" + REPAIR_NOTICE_TITLE + "\"를 누르거나 '수정'으로 고치세요.");
}

void App::offer_address_repair() {
    tray_icon->notify(REPAIR_NOTICE_TITLE,
                      "여기를 눌러 복합기 주소록 항목 '" + address_repair->entry_name + "'을(를) 새 주소 " +
                          address_repair->new_address + "(으)로 고치세요.",
                      [this] { repair_address(); });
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
    address_repair.reset();
    start(true);
}

// Only an IPv4 printer address is probed: a host name would be looked up on the window's
// thread, which must not wait for a name server.
void App::follow_printer_route() {
    int index = printer_combo->selected_index();
    if (index < 0 || index >= static_cast<int>(printers.size())) return;
    if (vars.get("ftp_server") != ftp_server_by_program) return;
    const std::string& printer_ip = printers[static_cast<std::size_t>(index)].IP;
    if (!is_ipv4_address(printer_ip)) return;
    std::string routed = local_address_towards(printer_ip);
    if (routed.empty()) return;
    ftp_server_by_program = routed;
    vars.set("ftp_server", routed);
}
