#pragma once
// How an action waits for its element, in one place.
//
// An action has one limit (its own, or the page's default) and makes attempts until one
// succeeds or the limit passes. An attempt is one call into the page (page_script.js,
// find): it finds the element, checks it and, while it is not there or not ready yet,
// looks again inside the page after each change of the documents it looked at (a
// mutation, a document left, one whose DOMContentLoaded handlers have run), so that an
// element that turns up is acted on at once; those looks come at most once per
// RECHECK_INTERVAL, and the call ends after IN_PAGE_WAIT at the latest. The next attempt
// follows at once: between calls the driver sees what the page cannot (frames of other
// processes, a new document). An attempt that failed because its document was being
// replaced is followed by a pause of up to RETRY_PAUSE, cut short when a document of the
// page moves on. A click's stability check waits for animation frames, each up to
// FRAME_WAIT; no other timing is involved.

#include <chrono>

namespace browser::detail {

// The longest one call waits inside the page before the driver takes over again.
constexpr std::chrono::milliseconds IN_PAGE_WAIT{200};
// The shortest time between two looks inside the page: one frame at 60 Hz, so that a
// page that changes on every frame keeps its own time.
constexpr std::chrono::milliseconds RECHECK_INTERVAL{16};
// After an attempt whose document was being replaced: the new one may not be there yet.
constexpr std::chrono::milliseconds RETRY_PAUSE{20};
// How long the click's stability check waits for the next animation frame; a page that
// runs none in that time has not moved its animations either.
constexpr std::chrono::milliseconds FRAME_WAIT{100};

}  // namespace browser::detail
