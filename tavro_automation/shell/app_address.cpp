// The PC's own address: the probe that presets the FTP server field, the note that the
// address changed since the last run, and the field following the chosen printer.
#include "environment/local_address.h"
#include "shell/app.h"

namespace {

constexpr const char* ADDRESS_CHANGED = "이 PC의 주소가 바뀌었습니다: ";

}  // namespace

std::string App::local_address_towards(const std::string& host) const {
    return options.local_address_towards ? options.local_address_towards(host) : current_ip(host);
}

// A DHCP lease that moved the PC leaves the device's entry pointing at the old address,
// and scans then fail without a word; the stored server tells what the entry holds.
void App::note_address_change() {
    const std::string stored = settings_text(settings, "last_ftp_server");
    const std::string now = vars.get("ftp_server");
    if (stored.empty() || now.empty() || !is_ipv4_address(stored)) return;
    bool own = options.is_own_address ? options.is_own_address(stored) : is_own_address(stored);
    if (own) return;
    write_log(ADDRESS_CHANGED + stored + " → " + now + ". 복합기 주소록 항목을 '수정'으로 고치세요.");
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
