#include "device_options.h"

void apply_device_options(const nlohmann::json& device, DeviceOptions& options) {
    options.admin_id = device.value("admin_id", options.admin_id);
    options.admin_password = device.value("admin_password", options.admin_password);
    options.delay_ms = device.value("delay_ms", options.delay_ms);
    options.modify_alert = device.value("modify_alert", options.modify_alert);
    options.confirm_on_top = device.value("confirm_on_top", options.confirm_on_top);
    options.confirm_delete = device.value("confirm_delete", options.confirm_delete);
    options.address_book_link = device.value("address_book_link", options.address_book_link);
    options.refuse_add = device.value("refuse_add", options.refuse_add);
    options.refuse_modify = device.value("refuse_modify", options.refuse_modify);
    options.refuse_delete = device.value("refuse_delete", options.refuse_delete);
    options.refusal_shown = device.value("refusal_shown", options.refusal_shown);
    options.allow_duplicates = device.value("allow_duplicates", options.allow_duplicates);
    options.forget_additions = device.value("forget_additions", options.forget_additions);
    options.login_failure = device.value("login_failure", options.login_failure);
    if (device.contains("maxlength"))
        options.maxlength = device.at("maxlength").get<std::map<std::string, int>>();
}
