#pragma once
// The widgets of a form, as the program sees them. Every backend (Win32, GTK3, headless)
// implements these; the program never names a backend type.
//
// All calls belong to the GUI thread. Text is UTF-8.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

using Callback = std::function<void()>;

struct Padding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Placement inside a grid cell. Start: the widget keeps its natural size at the cell's
// left (or top) edge; Center: natural size, centred; Fill: stretched across the cell.
enum class Align { Start, Center, Fill };

// Where a widget sits in its grid, and how. Spacing is in pixels at 96 DPI (backends
// scale it), widths in average characters of the toolkit's default font.
struct Cell {
    int row = 0;
    int column = 0;
    int row_span = 1;
    int column_span = 1;
    Padding padding = {};
    Align horizontal = Align::Start;
    Align vertical = Align::Center;
    int width_chars = 0;  // 0: the widget's natural width
    // Widgets with the same non-zero group, in any grid of the window, all take the
    // widest one's width, so that separate grids line up on the same columns.
    int width_group = 0;
};

class Widget {
public:
    virtual ~Widget() = default;

    // A hidden widget leaves the screen but keeps its place in the grid, so showing it
    // again puts it back where it was, with its content unchanged.
    virtual void set_visible(bool visible) = 0;
    virtual bool visible() const = 0;

    virtual void set_enabled(bool enabled) = 0;
    virtual bool enabled() const = 0;

    // The name that screen readers announce: a field's label, a button's own text.
    virtual std::string accessible_name() const = 0;
};

class Label : public Widget {
public:
    virtual std::string text() const = 0;
};

enum class FieldKind {
    Plain,     // an editable single-line field
    Masked,    // editable, shows "*" for every character
    ReadOnly,  // the user cannot change it but can select and copy its text
};

class Field : public Widget {
public:
    virtual std::string text() const = 0;
    virtual void set_text(std::string_view text) = 0;
};

// A drop-down whose items the user can only pick from, not type.
class ComboBox : public Widget {
public:
    virtual void set_items(const std::vector<std::string>& items) = 0;
    virtual std::vector<std::string> items() const = 0;
    // -1 when nothing is selected.
    virtual int selected_index() const = 0;
    // Selects without running the on_selected callback; -1 clears the selection.
    virtual void select(int index) = 0;
    // Runs when the user picks an item.
    virtual void on_selected(Callback callback) = 0;
};

class CheckBox : public Widget {
public:
    virtual bool checked() const = 0;
    // Changes the mark without running the on_toggled callback.
    virtual void set_checked(bool checked) = 0;
    // Runs after each change that the user makes.
    virtual void on_toggled(Callback callback) = 0;
};

class Button : public Widget {
public:
    virtual std::string text() const = 0;
    virtual void on_press(Callback callback) = 0;
};

// A multi-line text box. read_only stops the user's edits only; append always works.
class TextBox : public Widget {
public:
    virtual std::string text() const = 0;
    virtual void append(std::string_view text) = 0;
    virtual void scroll_to_end() = 0;
    virtual void set_read_only(bool read_only) = 0;
    virtual bool read_only() const = 0;
    // "#rrggbb"
    virtual void set_background(std::string_view colour) = 0;
};

// A grid of cells that also serves as a frame: rows and columns take their natural size
// unless given a stretch weight, in which case they share the spare room by weight.
// A stacked layout is a grid of one column. The grid owns what it creates; the returned
// references stay valid as long as the window exists.
class Grid : public Widget {
public:
    virtual Label& add_label(const Cell& cell, std::string_view text) = 0;
    virtual Field& add_field(const Cell& cell, FieldKind kind, std::string_view accessible_name) = 0;
    virtual ComboBox& add_combo_box(const Cell& cell, std::string_view accessible_name) = 0;
    virtual CheckBox& add_check_box(const Cell& cell, std::string_view text) = 0;
    virtual Button& add_button(const Cell& cell, std::string_view text) = 0;
    virtual TextBox& add_text_box(const Cell& cell, int height_lines, std::string_view accessible_name) = 0;
    virtual Grid& add_grid(const Cell& cell) = 0;

    virtual void set_column_stretch(int column, int weight) = 0;
    virtual void set_row_stretch(int row, int weight) = 0;
};

}  // namespace gui
