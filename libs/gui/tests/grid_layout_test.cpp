#include "grid_layout.h"

#include <gtest/gtest.h>

namespace gui::layout {

void PrintTo(const Rect& r, std::ostream* os) { *os << "{" << r.x << "," << r.y << " " << r.width << "x" << r.height << "}"; }

namespace {


Item item(int row, int column, Size natural, Align horizontal = Align::Start, Padding padding = {}) {
    return Item{Cell{.row = row, .column = column, .padding = padding, .horizontal = horizontal}, natural, true};
}

// A label column and a stretching widget column, as in a two-column form.
TEST(GridLayout, StretchingColumnTakesTheSpareWidthAndAFillItemFollowsIt) {
    std::vector<Item> items = {
        item(0, 0, {100, 20}, Align::Start, {0, 4, 0, 4}),
        item(0, 1, {50, 24}, Align::Fill, {0, 4, 0, 4}),
        item(1, 0, {60, 20}),
        item(1, 1, {50, 24}, Align::Start),
    };
    Weights weights;
    weights.columns[1] = 1;
    auto rects = arrange(items, weights, {10, 10, 400, 300});
    EXPECT_EQ((Rect{10, 16, 100, 20}), rects[0]) << "label at its natural width, padded, centred in the row";
    EXPECT_EQ((Rect{110, 14, 300, 24}), rects[1]) << "fill item across the stretched column";
    EXPECT_EQ((Rect{10, 44, 60, 20}), rects[2]) << "next row starts below the padded tallest item";
    EXPECT_EQ((Rect{110, 42, 50, 24}), rects[3]) << "start-aligned item keeps its width";
    EXPECT_EQ(150, natural_size(items).width);
    EXPECT_EQ(32 + 24, natural_size(items).height);
}

TEST(GridLayout, SpanningItemWidensOnlyItsLastColumnWhenTheColumnsAreTooNarrow) {
    std::vector<Item> items = {item(0, 0, {40, 10}), item(0, 1, {40, 10}), item(1, 0, {200, 10})};
    items[2].cell.column_span = 2;
    auto rects = arrange(items, {}, {0, 0, 200, 100});
    EXPECT_EQ((Rect{0, 0, 40, 10}), rects[0]);
    EXPECT_EQ((Rect{40, 0, 40, 10}), rects[1]) << "column 1 grows to 160, the item stays start-aligned";
    EXPECT_EQ(200, natural_size(items).width);
}

TEST(GridLayout, HiddenItemsTakeNoRoomSoTheirRowCollapses) {
    std::vector<Item> items = {item(0, 0, {50, 20}), item(1, 0, {50, 30}), item(2, 0, {50, 20})};
    items[1].visible = false;
    auto rects = arrange(items, {}, {0, 0, 100, 100});
    EXPECT_EQ((Rect{}), rects[1]);
    EXPECT_EQ((Rect{0, 20, 50, 20}), rects[2]);
    EXPECT_EQ(40, natural_size(items).height);
}

TEST(GridLayout, WeightedTracksShareSpareRoomAndShrinkFirstWhenTooSmall) {
    struct Case {
        const char* what;
        int area_width;
        int col0;
        int col1;
    };
    // Natural widths 10 and 30, weights 1 and 3.
    const Case cases[] = {
        {"spare 160 split 40:120", 200, 50, 150},
        {"shortage of 20 taken 5:15", 20, 5, 15},
    };
    for (const auto& c : cases) {
        std::vector<Item> items = {item(0, 0, {10, 10}, Align::Fill), item(0, 1, {30, 10}, Align::Fill)};
        Weights weights;
        weights.columns[0] = 1;
        weights.columns[1] = 3;
        auto rects = arrange(items, weights, {0, 0, c.area_width, 10});
        EXPECT_EQ(c.col0, rects[0].width) << c.what;
        EXPECT_EQ(c.col1, rects[1].width) << c.what;
        EXPECT_EQ(c.col0, rects[1].x) << c.what;
    }
}

TEST(GridLayout, FillBothWithARowWeightTakesTheRemainingHeight) {
    std::vector<Item> items = {item(0, 0, {80, 20}), item(1, 0, {80, 60}, Align::Fill)};
    items[1].cell.vertical = Align::Fill;
    Weights weights;
    weights.rows[1] = 1;
    weights.columns[0] = 1;
    auto rects = arrange(items, weights, {0, 0, 300, 500});
    EXPECT_EQ((Rect{0, 20, 300, 480}), rects[1]);
}

}  // namespace
}  // namespace gui::layout
