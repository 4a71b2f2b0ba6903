#include "grid_layout.h"

#include <algorithm>
#include <numeric>

namespace gui::layout {
namespace {

struct Track {
    int start;
    int span;
    int need;  // natural extent plus padding
};

// Sizes of the tracks (columns or rows): single-span items first, then each spanning
// item widens the last track it covers by whatever it still lacks.
std::vector<int> track_sizes(std::vector<Track> tracks) {
    int count = 0;
    for (const auto& t : tracks) count = std::max(count, t.start + t.span);
    std::vector<int> sizes(static_cast<std::size_t>(count), 0);
    std::stable_sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) { return a.span < b.span; });
    for (const auto& t : tracks) {
        auto first = sizes.begin() + t.start;
        int have = std::accumulate(first, first + t.span, 0);
        if (have < t.need) *(first + t.span - 1) += t.need - have;
    }
    return sizes;
}

// Gives the spare room (or takes the shortage) to the weighted tracks, by weight.
void distribute(std::vector<int>& sizes, const std::map<int, int>& weights, int available) {
    int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    int spare = available - total;
    int weight_sum = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto found = weights.find(static_cast<int>(i));
        if (found != weights.end() && found->second > 0) weight_sum += found->second;
    }
    if (spare == 0 || weight_sum == 0) return;
    int given = 0;
    int last_weighted = -1;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto found = weights.find(static_cast<int>(i));
        if (found == weights.end() || found->second <= 0) continue;
        int share = spare * found->second / weight_sum;
        sizes[i] = std::max(0, sizes[i] + share);
        given += share;
        last_weighted = static_cast<int>(i);
    }
    // Rounding leftovers go to the last weighted track.
    if (last_weighted >= 0) sizes[static_cast<std::size_t>(last_weighted)] =
        std::max(0, sizes[static_cast<std::size_t>(last_weighted)] + spare - given);
}

std::vector<Track> columns_of(const std::vector<Item>& items) {
    std::vector<Track> tracks;
    for (const auto& item : items) {
        if (!item.visible) continue;
        const Cell& c = item.cell;
        tracks.push_back({c.column, c.column_span, item.natural.width + c.padding.left + c.padding.right});
    }
    return tracks;
}

std::vector<Track> rows_of(const std::vector<Item>& items) {
    std::vector<Track> tracks;
    for (const auto& item : items) {
        if (!item.visible) continue;
        const Cell& c = item.cell;
        tracks.push_back({c.row, c.row_span, item.natural.height + c.padding.top + c.padding.bottom});
    }
    return tracks;
}

// Position and extent of an item inside its cell along one axis.
std::pair<int, int> place(Align align, int cell_start, int cell_extent, int before, int after, int natural) {
    int room = std::max(0, cell_extent - before - after);
    int extent = align == Align::Fill ? room : std::min(natural, room);
    int offset = align == Align::Center ? (room - extent) / 2 : 0;
    return {cell_start + before + offset, extent};
}

}  // namespace

Size natural_size(const std::vector<Item>& items) {
    auto columns = track_sizes(columns_of(items));
    auto rows = track_sizes(rows_of(items));
    return {std::accumulate(columns.begin(), columns.end(), 0), std::accumulate(rows.begin(), rows.end(), 0)};
}

std::vector<Rect> arrange(const std::vector<Item>& items, const Weights& weights, Rect area) {
    auto columns = track_sizes(columns_of(items));
    auto rows = track_sizes(rows_of(items));
    distribute(columns, weights.columns, area.width);
    distribute(rows, weights.rows, area.height);

    auto offset_of = [](const std::vector<int>& sizes, int index) {
        int limit = std::min(index, static_cast<int>(sizes.size()));
        return std::accumulate(sizes.begin(), sizes.begin() + limit, 0);
    };
    std::vector<Rect> rects;
    for (const auto& item : items) {
        if (!item.visible) {
            rects.push_back({});
            continue;
        }
        const Cell& c = item.cell;
        int x = area.x + offset_of(columns, c.column);
        int width = offset_of(columns, c.column + c.column_span) - offset_of(columns, c.column);
        int y = area.y + offset_of(rows, c.row);
        int height = offset_of(rows, c.row + c.row_span) - offset_of(rows, c.row);
        auto [left, w] = place(c.horizontal, x, width, c.padding.left, c.padding.right, item.natural.width);
        auto [top, h] = place(c.vertical, y, height, c.padding.top, c.padding.bottom, item.natural.height);
        rects.push_back({left, top, w, h});
    }
    return rects;
}

}  // namespace gui::layout
