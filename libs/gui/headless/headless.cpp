#include "gui/headless.h"

#include <algorithm>
#include <fstream>
#include <thread>

namespace gui::headless {

bool HeadlessField::type(std::string_view text) {
    if (!reachable() || field_kind == FieldKind::ReadOnly) return false;
    content = text;
    return true;
}

void HeadlessComboBox::select(int index) {
    selected = (index >= 0 && index < static_cast<int>(entries.size())) ? index : -1;
}

std::string HeadlessComboBox::current_text() const {
    return selected < 0 ? std::string() : entries[static_cast<std::size_t>(selected)];
}

bool HeadlessComboBox::pick(int index) {
    if (!reachable() || index < 0 || index >= static_cast<int>(entries.size())) return false;
    selected = index;
    if (selected_callback) selected_callback();
    return true;
}

bool HeadlessCheckBox::click() {
    if (!reachable()) return false;
    mark = !mark;
    if (toggled_callback) toggled_callback();
    return true;
}

bool HeadlessButton::click() {
    if (!reachable()) return false;
    if (press_callback) press_callback();
    return true;
}

bool HeadlessTextBox::type(std::string_view text) {
    if (!reachable() || locked) return false;
    content += text;
    return true;
}

Label& HeadlessGrid::add_label(const Cell& cell, std::string_view text) {
    return keep<HeadlessLabel>(cell, std::string(text));
}
Field& HeadlessGrid::add_field(const Cell& cell, FieldKind kind, std::string_view accessible_name) {
    return keep<HeadlessField>(cell, kind, std::string(accessible_name));
}
ComboBox& HeadlessGrid::add_combo_box(const Cell& cell, std::string_view accessible_name) {
    return keep<HeadlessComboBox>(cell, std::string(accessible_name));
}
CheckBox& HeadlessGrid::add_check_box(const Cell& cell, std::string_view text) {
    return keep<HeadlessCheckBox>(cell, std::string(text));
}
Button& HeadlessGrid::add_button(const Cell& cell, std::string_view text) {
    return keep<HeadlessButton>(cell, std::string(text));
}
TextBox& HeadlessGrid::add_text_box(const Cell& cell, int height_lines, std::string_view accessible_name) {
    return keep<HeadlessTextBox>(cell, height_lines, std::string(accessible_name));
}
Grid& HeadlessGrid::add_grid(const Cell& cell) { return keep<HeadlessGrid>(cell, std::string()); }

int HeadlessGrid::column_stretch(int column) const {
    auto found = column_weights.find(column);
    return found == column_weights.end() ? 0 : found->second;
}
int HeadlessGrid::row_stretch(int row) const {
    auto found = row_weights.find(row);
    return found == row_weights.end() ? 0 : found->second;
}

HeadlessWindow::HeadlessWindow(HeadlessToolkit& toolkit)
    : owner(toolkit), root_grid(nullptr, Cell{}, std::string()) {}

Toolkit& HeadlessWindow::toolkit() { return owner; }

// Like a real toolkit, only a file that can be read counts as an icon.
bool HeadlessWindow::set_icon(const std::filesystem::path& icon_file) {
    std::ifstream file(icon_file, std::ios::binary);
    char header[4] = {};
    if (!file.read(header, sizeof header)) return false;
    if (header[0] != 0 || header[1] != 0 || header[2] != 1 || header[3] != 0) return false;
    icon_path = icon_file;
    return true;
}

void HeadlessWindow::show() {
    if (!shown) ++show_count;
    shown = true;
}

void HeadlessWindow::minimize() { iconified = true; }

void HeadlessWindow::present() {
    show();
    iconified = false;
}

void HeadlessWindow::destroy() {
    if (gone) return;
    gone = true;
    shown = false;
    owner.window_destroyed();
}

void HeadlessWindow::request_close() {
    if (close_callback) close_callback();
}

void HeadlessWindow::show_message(MessageKind kind, std::string_view title, std::string_view text) {
    auto shown_kind = kind == MessageKind::Info      ? ShownDialog::Kind::Info
                      : kind == MessageKind::Warning ? ShownDialog::Kind::Warning
                                                     : ShownDialog::Kind::Error;
    dialogs.push_back({shown_kind, std::string(title), std::string(text)});
}

bool HeadlessWindow::ask_yes_no(std::string_view title, std::string_view text) {
    dialogs.push_back({ShownDialog::Kind::Question, std::string(title), std::string(text)});
    if (yes_no_answers.empty()) return false;
    bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
}

std::optional<std::string> HeadlessWindow::choose_folder(std::string_view title, std::string_view start_folder) {
    dialogs.push_back({ShownDialog::Kind::FolderChooser, std::string(title), std::string(start_folder)});
    if (folder_answers.empty()) return std::nullopt;
    auto answer = folder_answers.front();
    folder_answers.pop_front();
    return answer;
}

Window& HeadlessToolkit::create_window() {
    if (!main_window) main_window = std::make_unique<HeadlessWindow>(*this);
    return *main_window;
}

HeadlessWindow& HeadlessToolkit::window() {
    create_window();
    return *main_window;
}

void HeadlessToolkit::window_destroyed() {
    std::lock_guard<std::mutex> hold(lock);
    stopped = true;
    timers.clear();
    wake.notify_all();
}

void HeadlessToolkit::post(Callback call) { after(std::chrono::milliseconds(0), std::move(call)); }

void HeadlessToolkit::after(std::chrono::milliseconds delay, Callback call) {
    std::lock_guard<std::mutex> hold(lock);
    if (stopped) return;
    timers.push_back({Clock::now() + delay, next_order++, std::move(call), delay});
    wake.notify_all();
}

std::optional<HeadlessToolkit::Timer> HeadlessToolkit::take_due(Clock::time_point now, bool posted_only) {
    std::lock_guard<std::mutex> hold(lock);
    auto earliest = std::min_element(timers.begin(), timers.end(), [posted_only](const Timer& a, const Timer& b) {
        if (posted_only && (a.delay.count() == 0) != (b.delay.count() == 0)) return a.delay.count() == 0;
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    if (earliest == timers.end() || (posted_only ? earliest->delay.count() != 0 : earliest->due > now))
        return std::nullopt;
    Timer due = std::move(*earliest);
    timers.erase(earliest);
    return due;
}

int HeadlessToolkit::run_pending() {
    int ran = 0;
    while (auto timer = take_due(Clock::now())) {
        timer->call();
        ++ran;
    }
    return ran;
}

int HeadlessToolkit::run_posted() {
    int ran = 0;
    while (auto timer = take_due(Clock::now(), true)) {
        timer->call();
        ++ran;
    }
    return ran;
}

std::vector<std::chrono::milliseconds> HeadlessToolkit::pending_delays() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<const Timer*> in_order;
    for (const auto& timer : timers) in_order.push_back(&timer);
    std::sort(in_order.begin(), in_order.end(), [](const Timer* a, const Timer* b) { return a->order < b->order; });
    std::vector<std::chrono::milliseconds> delays;
    for (const Timer* timer : in_order) delays.push_back(timer->delay);
    return delays;
}

void HeadlessToolkit::wait_for_next(Clock::time_point until) {
    std::unique_lock<std::mutex> hold(lock);
    auto next = until;
    for (const auto& timer : timers) next = std::min(next, timer.due);
    wake.wait_until(hold, next);
}

void HeadlessToolkit::run() {
    while (true) {
        run_pending();
        {
            std::lock_guard<std::mutex> hold(lock);
            if (stopped) return;
        }
        wait_for_next(Clock::now() + std::chrono::milliseconds(50));
    }
}

bool HeadlessToolkit::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (true) {
        run_pending();
        if (done()) return true;
        auto now = Clock::now();
        if (now >= deadline) return false;
        wait_for_next(std::min(deadline, now + std::chrono::milliseconds(10)));
    }
}

void HeadlessToolkit::run_for(std::chrono::milliseconds duration) {
    run_until([] { return false; }, duration);
}

}  // namespace gui::headless
