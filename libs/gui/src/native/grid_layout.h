#pragma once
// Grid geometry for backends that place their controls themselves (Win32): column
// widths and row heights from the cells' natural sizes, spare room shared by stretch
// weight, and each item's rectangle after its padding and alignment. Hidden items take
// no room, so a row whose items are all hidden collapses.

#include <map>
#include <vector>

#include "gui/widgets.h"

namespace gui::layout {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

struct Item {
    Cell cell;      // padding already in device pixels
    Size natural;   // without padding
    bool visible = true;
};

struct Weights {
    std::map<int, int> columns;
    std::map<int, int> rows;
};

// The smallest size that gives every visible item its natural size and padding.
Size natural_size(const std::vector<Item>& items);

// One rectangle per item, in the order given (hidden items get an empty one).
std::vector<Rect> arrange(const std::vector<Item>& items, const Weights& weights, Rect area);

}  // namespace gui::layout
