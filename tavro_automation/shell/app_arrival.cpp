// A stored scan: a tray notice beside the icon ("스캔 수신"), whose click opens the
// receive folder. Without a tray icon there is nothing to show it by.
#include "common/shown_value.h"
#include "shell/app.h"
#include "shell/arrival_notices.h"
#include "shell/open_folder.h"
#include "tray/tray_icon.h"

namespace {
constexpr const char* NOTICE_TITLE = "스캔 수신";
}

void App::notify_arrival(const std::string& file_name, const std::filesystem::path& folder) {
    if (!arrival_notices) {
        arrival_notices = std::make_shared<ArrivalNotices>(
            toolkit, options.arrival_notice_gap, [this](const std::string& text, const std::filesystem::path& at) {
                if (!tray_icon) return;
                // A name the device chose: never a notice that the desktop cannot show whole.
                tray_icon->notify(NOTICE_TITLE, shown_value(text), [this, at] {
                    if (options.open_folder) options.open_folder(at);
                    else open_folder_in_file_manager(at);
                });
            });
    }
    arrival_notices->arrived(file_name, folder);
}
