#pragma once
// A toolkit without a display: widget state lives in memory, timers run on a real clock
// whenever the test pumps the loop. Tests act as the user does (click, type, pick),
// answer the modal dialogs from a script, and read back what the window shows.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/toolkit.h"

namespace gui::headless {

class HeadlessGrid;

// Shared state of every headless widget.
template <class Interface>
class Base : public Interface {
public:
    Base(HeadlessGrid* parent, Cell cell, std::string name)
        : parent_grid(parent), placement(cell), name(std::move(name)) {}

    void set_visible(bool visible) override { shown = visible; }
    bool visible() const override { return shown; }
    void set_enabled(bool enabled) override { usable = enabled; }
    bool enabled() const override { return usable; }
    std::string accessible_name() const override { return name; }

    // Visible itself and inside visible frames: what the user can see.
    bool on_screen() const;
    const Cell& cell() const { return placement; }

protected:
    // What a user can act on: on screen and enabled.
    bool reachable() const { return on_screen() && usable; }

private:
    HeadlessGrid* parent_grid;
    Cell placement;
    std::string name;
    bool shown = true;
    bool usable = true;
};

class HeadlessLabel : public Base<Label> {
public:
    HeadlessLabel(HeadlessGrid* parent, Cell cell, std::string text)
        : Base(parent, cell, text), content(std::move(text)) {}
    std::string text() const override { return content; }

private:
    std::string content;
};

class HeadlessField : public Base<Field> {
public:
    HeadlessField(HeadlessGrid* parent, Cell cell, FieldKind kind, std::string name)
        : Base(parent, cell, std::move(name)), field_kind(kind) {}
    std::string text() const override { return content; }
    void set_text(std::string_view text) override { content = text; }
    FieldKind kind() const { return field_kind; }
    // The user replaces the text. False (and nothing changes) when the field is read-only,
    // disabled or not on screen.
    bool type(std::string_view text);

private:
    FieldKind field_kind;
    std::string content;
};

class HeadlessComboBox : public Base<ComboBox> {
public:
    using Base::Base;
    void set_items(const std::vector<std::string>& items) override { entries = items; }
    std::vector<std::string> items() const override { return entries; }
    int selected_index() const override { return selected; }
    void select(int index) override;
    void on_selected(Callback callback) override { selected_callback = std::move(callback); }
    // The current item's text, or empty.
    std::string current_text() const;
    // The user picks an item; false when it cannot be reached or the index is out of range.
    bool pick(int index);

private:
    std::vector<std::string> entries;
    int selected = -1;
    Callback selected_callback;
};

class HeadlessCheckBox : public Base<CheckBox> {
public:
    HeadlessCheckBox(HeadlessGrid* parent, Cell cell, std::string text)
        : Base(parent, cell, std::move(text)) {}
    bool checked() const override { return mark; }
    void set_checked(bool checked) override { mark = checked; }
    void on_toggled(Callback callback) override { toggled_callback = std::move(callback); }
    // The user flips the mark; false when the box cannot be reached.
    bool click();

private:
    bool mark = false;
    Callback toggled_callback;
};

class HeadlessButton : public Base<Button> {
public:
    HeadlessButton(HeadlessGrid* parent, Cell cell, std::string text)
        : Base(parent, cell, text), caption(std::move(text)) {}
    std::string text() const override { return caption; }
    void on_press(Callback callback) override { press_callback = std::move(callback); }
    // The user presses the button; false (and nothing runs) when disabled or hidden.
    bool click();

private:
    std::string caption;
    Callback press_callback;
};

class HeadlessTextBox : public Base<TextBox> {
public:
    HeadlessTextBox(HeadlessGrid* parent, Cell cell, int lines, std::string name)
        : Base(parent, cell, std::move(name)), height(lines) {}
    std::string text() const override { return content; }
    void append(std::string_view text) override { content += text; }
    void scroll_to_end() override { scrolled_to = content.size(); }
    void set_read_only(bool read_only) override { locked = read_only; }
    bool read_only() const override { return locked; }
    void set_background(std::string_view colour) override { background_colour = colour; }

    int height_lines() const { return height; }
    std::string background() const { return background_colour; }
    // True when the last scroll showed the end of the current text.
    bool end_visible() const { return scrolled_to == content.size(); }
    // The user types at the end; false when read-only.
    bool type(std::string_view text);

private:
    int height;
    std::string content;
    std::size_t scrolled_to = 0;
    bool locked = false;
    std::string background_colour;
};

class HeadlessGrid : public Base<Grid> {
public:
    using Base::Base;

    Label& add_label(const Cell& cell, std::string_view text) override;
    Field& add_field(const Cell& cell, FieldKind kind, std::string_view accessible_name) override;
    ComboBox& add_combo_box(const Cell& cell, std::string_view accessible_name) override;
    CheckBox& add_check_box(const Cell& cell, std::string_view text) override;
    Button& add_button(const Cell& cell, std::string_view text) override;
    TextBox& add_text_box(const Cell& cell, int height_lines, std::string_view accessible_name) override;
    Grid& add_grid(const Cell& cell) override;

    void set_column_stretch(int column, int weight) override { column_weights[column] = weight; }
    void set_row_stretch(int row, int weight) override { row_weights[row] = weight; }
    int column_stretch(int column) const;
    int row_stretch(int row) const;

    // The widgets in the order they were added (the keyboard's tab order).
    const std::vector<std::unique_ptr<Widget>>& children() const { return widgets; }

    // The first widget of that type and accessible name, searched depth first (also in
    // hidden frames). Throws std::runtime_error naming what was not found.
    template <class T>
    T& find(const std::string& name) {
        if (T* found = search<T>(name)) return *found;
        throw std::runtime_error("no widget named \"" + name + "\" of the requested kind");
    }
    template <class T>
    T* search(const std::string& name) {
        for (auto& widget : widgets) {
            if (auto* typed = dynamic_cast<T*>(widget.get()); typed && typed->accessible_name() == name)
                return typed;
            if (auto* grid = dynamic_cast<HeadlessGrid*>(widget.get()))
                if (T* found = grid->search<T>(name)) return found;
        }
        return nullptr;
    }

private:
    template <class T, class... Args>
    T& keep(Args&&... args) {
        auto widget = std::make_unique<T>(this, std::forward<Args>(args)...);
        T& ref = *widget;
        widgets.push_back(std::move(widget));
        return ref;
    }
    std::vector<std::unique_ptr<Widget>> widgets;
    std::map<int, int> column_weights;
    std::map<int, int> row_weights;
};

template <class Interface>
bool Base<Interface>::on_screen() const {
    return shown && (parent_grid == nullptr || parent_grid->on_screen());
}

// A modal dialog as the window showed it.
struct ShownDialog {
    enum class Kind { Info, Warning, Error, Question, FolderChooser };
    Kind kind;
    std::string title;
    std::string text;  // the folder chooser: the folder it starts at
};

class HeadlessToolkit;

class HeadlessWindow : public Window {
public:
    explicit HeadlessWindow(HeadlessToolkit& toolkit);

    Toolkit& toolkit() override;
    Grid& content() override { return root_grid; }
    HeadlessGrid& grid() { return root_grid; }

    void set_title(std::string_view title) override { caption = title; }
    std::string title() const override { return caption; }
    void set_size(int width, int height) override { size = {width, height}; }
    bool set_icon(const std::filesystem::path& icon_file) override;

    void show() override;
    void hide() override { shown = false; }
    bool visible() const override { return shown; }
    void minimize() override;
    bool minimized() const override { return iconified; }
    void present() override;
    void destroy() override;
    void on_close_request(Callback callback) override { close_callback = std::move(callback); }

    void show_message(MessageKind kind, std::string_view title, std::string_view text) override;
    bool ask_yes_no(std::string_view title, std::string_view text) override;
    std::optional<std::string> choose_folder(std::string_view title, std::string_view start_folder) override;

    // --- for tests ---
    // The window manager's close button.
    void request_close();
    bool destroyed() const { return gone; }
    // How often the window was mapped (shown or presented from hidden).
    int times_shown() const { return show_count; }
    std::pair<int, int> requested_size() const { return size; }
    std::optional<std::filesystem::path> icon() const { return icon_path; }

    // Answers for the coming questions and folder choices, oldest first. A question
    // without a scripted answer is answered no; a folder choice without one is cancelled.
    std::deque<bool> yes_no_answers;
    std::deque<std::optional<std::string>> folder_answers;
    std::vector<ShownDialog> dialogs;

    template <class T>
    T& find(const std::string& name) { return root_grid.find<T>(name); }

private:
    HeadlessToolkit& owner;
    HeadlessGrid root_grid;
    std::string caption;
    std::pair<int, int> size{0, 0};
    std::optional<std::filesystem::path> icon_path;
    bool shown = false;
    bool iconified = false;
    bool gone = false;
    int show_count = 0;
    Callback close_callback;
};

class HeadlessToolkit : public Toolkit {
public:
    using Clock = std::chrono::steady_clock;

    HeadlessToolkit() = default;
    Window& create_window() override;
    void run() override;
    void post(Callback call) override;
    void after(std::chrono::milliseconds delay, Callback call) override;

    // --- for tests: the loop runs only while one of these runs ---
    // Runs every call that is due now, also those that become due while running them
    // with no delay. Returns how many ran.
    int run_pending();
    // Runs only what was posted (no delay), whatever the clock says: a test that must not
    // depend on the machine's speed sees what comes before any timer.
    int run_posted();
    // The delays the calls still waiting were set with, in the order they were set.
    std::vector<std::chrono::milliseconds> pending_delays();
    // Pumps the loop until done() holds (checked after each turn) or the limit passes.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
    void run_for(std::chrono::milliseconds duration);

    HeadlessWindow& window();
    void window_destroyed();

private:
    struct Timer {
        Clock::time_point due;
        std::uint64_t order;
        Callback call;
        std::chrono::milliseconds delay;
    };
    std::optional<Timer> take_due(Clock::time_point now, bool posted_only = false);
    void wait_for_next(Clock::time_point until);

    std::mutex lock;
    std::condition_variable wake;
    std::vector<Timer> timers;
    std::uint64_t next_order = 0;
    bool stopped = false;
    std::unique_ptr<HeadlessWindow> main_window;
};

}  // namespace gui::headless
