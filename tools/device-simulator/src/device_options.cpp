#include "device_options.h"

void apply_device_options(const nlohmann::json& device, DeviceOptions& options) {
    options.admin_id = device.value("admin_id", options.admin_id);
    options.admin_password = device.value("admin_password", options.admin_password);
    options.delay_ms = device.value("delay_ms", options.delay_ms);
    options.modify_alert = device.value("modify_alert", options.modify_alert);
    options.confirm_on_top = device.value("confirm_on_top", options.confirm_on_top);
    options.confirm_delete = device.value("confirm_delete", options.confirm_delete);
    options.address_book_link = device.value("address_book_link", options.address_book_link);
}
