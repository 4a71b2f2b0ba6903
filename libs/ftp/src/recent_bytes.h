#pragma once
// How many bytes a transfer moved within the last window, to a tenth of the window:
// whether it moves a document or only holds its connection slot.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace ftp {

class RecentBytes {
public:
    using Clock = std::chrono::steady_clock;

    RecentBytes(std::chrono::milliseconds window, Clock::time_point start)
        : slice(std::max<Clock::duration>(window / SLICES, std::chrono::milliseconds(1))), started(start) {
        seen.fill(-1);
    }

    void add(std::uint64_t bytes, Clock::time_point now) {
        const std::int64_t at = slice_at(now);
        const std::size_t place = static_cast<std::size_t>(at % SLICES);
        if (seen[place] != at) {
            seen[place] = at;
            counts[place] = 0;
        }
        counts[place] += bytes;
    }

    // Empty while the transfer is younger than the window: too early to tell.
    std::optional<std::uint64_t> within_window(Clock::time_point now) const {
        if (now - started < slice * SLICES) return std::nullopt;
        const std::int64_t at = slice_at(now);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < SLICES; ++i) {
            if (seen[i] > at - static_cast<std::int64_t>(SLICES)) sum += counts[i];
        }
        return sum;
    }

private:
    static constexpr std::size_t SLICES = 10;
    std::int64_t slice_at(Clock::time_point now) const { return (now - started) / slice; }

    Clock::duration slice;
    Clock::time_point started;
    std::array<std::uint64_t, SLICES> counts{};
    std::array<std::int64_t, SLICES> seen{};
};

}  // namespace ftp
