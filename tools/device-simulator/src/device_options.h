#pragma once
// How the simulated device behaves: its administrator account and the variations of
// real devices that the device visit must cope with.

#include <string>

#include <nlohmann/json.hpp>

struct DeviceOptions {
    std::string admin_id = "admin";
    std::string admin_password;
    // A slow device: every page shows its content only this long after it has loaded,
    // and each step of a wizard likewise.
    int delay_ms = 0;
    // The modify wizard warns with an alert when its folder page is left.
    bool modify_alert = true;
    // The modify wizard shows its last page ("확인") on the top-level page instead of
    // inside the work frame.
    bool confirm_on_top = false;
    // Delete asks "…삭제하시겠습니까?" before it deletes.
    bool confirm_delete = true;
    // The text of the address book's link on the device-management page: another
    // model or firmware may word it differently.
    std::string address_book_link = "주소록";
};

// Applies the fields present in the seed's "device" object; others keep their value.
void apply_device_options(const nlohmann::json& device, DeviceOptions& options);
