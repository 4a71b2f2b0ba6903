#pragma once
// How the simulated device behaves: its administrator account and the variations of
// real devices that the device visit must cope with.

#include <map>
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
    // Refusals: when set, the save of an addition, of a modification or of a deletion is
    // answered with a page of the device's own that shows this text, and nothing changes.
    std::string refuse_add;
    std::string refuse_modify;
    std::string refuse_delete;
    // How a refused save is shown: "page" a page of its own; "alert" the address book
    // again with the text in an alert; "address-book" the address book again with the
    // text above the list, as other firmwares answer.
    std::string refusal_shown = "page";
    // Answers an addition with its address book, as if taken, but stores nothing.
    bool forget_additions = false;
    // Takes a second entry of a name that is already there, as some firmwares do.
    bool allow_duplicates = false;
    // After a wrong password: "form" shows the login form again with the device's message;
    // "alert" the form again with the message in an alert; "home" goes back to the start
    // page, not logged in, with that message in the work area.
    std::string login_failure = "form";
    // The maxlength that an input field of the wizards declares, by the field's name.
    std::map<std::string, int> maxlength;
};

// Applies the fields present in the seed's "device" object; others keep their value.
void apply_device_options(const nlohmann::json& device, DeviceOptions& options);
