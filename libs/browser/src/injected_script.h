#pragma once
// JavaScript run in the page's isolated world (page scripts cannot see or change it).

#include <string>

namespace browser::detail {

// function(steps): the single matching element, or the number of matches when that is
// not one; a string "error: ..." for a selector the browser rejects.
const std::string& query_function();

// async function(action, value) called on an element: {state: "ok", ...} when the action
// can go ahead (with the click point in the frame's coordinates), else {state: what was seen}.
// Actions: "visible", "click", "check", "fill", "clear", "set-value", "read".
const std::string& element_function();

// function() on a frame element: where its document's origin lies in its parent's viewport.
const std::string& frame_offset_function();

}  // namespace browser::detail
