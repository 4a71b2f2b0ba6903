#pragma once
// The Win32 backend's tree of placed things. The main window is the Host; grids and
// controls are its Nodes, every control a child window of the main window, created in
// the order of the form, which is also the Tab order. Grids are not windows: they only
// compute where their controls go (grid_layout.h).
#include "win32_backend.h"  // <windows.h> before every other Windows header

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gui::win32 {

class Node;

// What a control needs of the window that holds it.
class Host {
public:
    virtual ~Host() = default;
    virtual HWND handle() const = 0;
    virtual const Metrics& metrics() const = 0;
    virtual int register_control(Node* node, HWND control) = 0;
    virtual void relayout() = 0;
    // The widest natural width among the nodes of a width group, hidden ones included,
    // so that a column does not jump when one member is shown or hidden.
    virtual void join_width_group(int group, const Node* node) = 0;
    virtual int width_of_group(int group, const Metrics& metrics) const = 0;
};

class Node {
public:
    Node(Host& host, const Cell& cell) : cell(cell), group_host(host) {
        if (cell.width_group) host.join_width_group(cell.width_group, this);
    }
    virtual ~Node() = default;
    virtual layout::Size natural(const Metrics& metrics) const = 0;
    // The natural size with every hidden part shown (a grid's); a control's is its natural one.
    virtual layout::Size fullest(const Metrics& metrics) const { return natural(metrics); }
    virtual void place(const layout::Rect& rect, const Metrics& metrics) = 0;
    virtual void apply_visibility(bool parent_on_screen) = 0;
    virtual void apply_font(const Metrics&) {}
    virtual void command(WORD) {}
    // The brush for WM_CTLCOLOR*, or nothing for the default look.
    virtual HBRUSH colour(HDC) { return nullptr; }

    layout::Item item(const Metrics& metrics) const {
        Cell scaled = cell;
        scaled.padding = {metrics.scale(cell.padding.left), metrics.scale(cell.padding.top),
                          metrics.scale(cell.padding.right), metrics.scale(cell.padding.bottom)};
        layout::Size size = natural(metrics);
        if (cell.width_group) size.width = group_host.width_of_group(cell.width_group, metrics);
        return {scaled, size, shown};
    }

    const Cell cell;
    bool shown = true;

private:
    Host& group_host;
};

// A node made for a grid, and the widget interface it offers.
template <class T>
struct Made {
    std::unique_ptr<Node> node;
    T& widget;
};

// The controls (controls_win.cpp); each becomes a child window of the host.
Made<Label> make_label(Host& host, const Cell& cell, std::string_view text);
Made<Field> make_field(Host& host, const Cell& cell, FieldKind kind, std::string_view name);
Made<ComboBox> make_combo_box(Host& host, const Cell& cell, std::string_view name);
Made<CheckBox> make_check_box(Host& host, const Cell& cell, std::string_view text);
Made<Button> make_button(Host& host, const Cell& cell, std::string_view text);
Made<TextBox> make_text_box(Host& host, const Cell& cell, int lines, std::string_view name);

// A grid places its children, which it owns, by grid_layout's rules; it is no window.
class Win32Grid : public Grid, public Node {
public:
    Win32Grid(Host& host, const Cell& cell) : Node(host, cell), host(host) {}

    Label& add_label(const Cell& cell, std::string_view text) override;
    Field& add_field(const Cell& cell, FieldKind kind, std::string_view name) override;
    ComboBox& add_combo_box(const Cell& cell, std::string_view name) override;
    CheckBox& add_check_box(const Cell& cell, std::string_view text) override;
    Button& add_button(const Cell& cell, std::string_view text) override;
    TextBox& add_text_box(const Cell& cell, int lines, std::string_view name) override;
    Grid& add_grid(const Cell& cell) override;

    void set_column_stretch(int column, int weight) override {
        weights.columns[column] = weight;
        host.relayout();
    }
    void set_row_stretch(int row, int weight) override {
        weights.rows[row] = weight;
        host.relayout();
    }

    void set_visible(bool visible) override {
        shown = visible;
        host.relayout();
    }
    bool visible() const override { return shown; }
    void set_enabled(bool enabled) override {
        usable = enabled;
        for (auto& child : children)
            if (auto* widget = dynamic_cast<Widget*>(child.get())) widget->set_enabled(enabled);
    }
    bool enabled() const override { return usable; }
    std::string accessible_name() const override { return {}; }

    layout::Size natural(const Metrics& metrics) const override { return layout::natural_size(items(metrics)); }
    layout::Size fullest(const Metrics& metrics) const override {
        std::vector<layout::Item> list = items(metrics);
        for (std::size_t i = 0; i < children.size(); ++i) {
            list[i].visible = true;
            if (!children[i]->cell.width_group) list[i].natural = children[i]->fullest(metrics);
        }
        return layout::natural_size(list);
    }
    void place(const layout::Rect& rect, const Metrics& metrics) override {
        auto rects = layout::arrange(items(metrics), weights, rect);
        for (std::size_t i = 0; i < children.size(); ++i)
            if (children[i]->shown) children[i]->place(rects[i], metrics);
    }
    void apply_visibility(bool parent_on_screen) override {
        for (auto& child : children) child->apply_visibility(parent_on_screen && shown);
    }
    void apply_font(const Metrics& metrics) override {
        for (auto& child : children) child->apply_font(metrics);
    }

private:
    template <class T>
    T& keep(Made<T> made) {
        T& ref = made.widget;
        children.push_back(std::move(made.node));
        host.relayout();
        return ref;
    }
    std::vector<layout::Item> items(const Metrics& metrics) const {
        std::vector<layout::Item> list;
        for (const auto& child : children) list.push_back(child->item(metrics));
        return list;
    }

    Host& host;
    std::vector<std::unique_ptr<Node>> children;
    layout::Weights weights;
    bool usable = true;
};

}  // namespace gui::win32
