#include "shell/arrival_notices.h"

ArrivalNotices::ArrivalNotices(gui::Toolkit& toolkit, std::chrono::milliseconds gap, Show show)
    : toolkit(toolkit), gap(gap), show(std::move(show)) {}

void ArrivalNotices::arrived(const std::string& file_name, const std::filesystem::path& folder) {
    last_name = file_name;
    last_folder = folder;
    if (in_gap) {
        ++waiting;
        return;
    }
    show(file_name, folder);
    start_gap();
}

void ArrivalNotices::start_gap() {
    in_gap = true;
    // The timer may outlive the notices (a test's App); then it does nothing.
    toolkit.after(gap, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->gap_ended();
    });
}

void ArrivalNotices::gap_ended() {
    in_gap = false;
    if (waiting == 0) return;
    show(waiting == 1 ? last_name : "스캔 " + std::to_string(waiting) + "개 수신", last_folder);
    waiting = 0;
    start_gap();
}
