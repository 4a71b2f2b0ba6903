#pragma once
// JavaScript run in the page's isolated world (page scripts cannot see or change it).

#include <string>

namespace browser::detail {

// async function(segments, action, value, settle), run in our world of a frame: finds the
// element down the segments (the steps of each document in turn) and, when action is not
// null, checks whether the action can go ahead on it; while that is not so, it tries
// again as the documents change, for up to settle milliseconds. Returns
//   {error: "error: ..."} for a selector the browser rejects;
//   {segment, count, x, y}: segment where it stopped, the number of matches there, and
//     where that segment's document lies in this frame's viewport;
//   ... with hop: true when that match is a frame element whose document lies beyond
//     this world's reach (x, y then where its document begins);
//   ... with check: {state: "ok", ...} or {state: what was seen} for the action on the
//     single match of the last segment (the click point in its document's coordinates).
// Actions: "visible", "click", "check", "uncheck", "fill", "clear", "set-value", "read".
const std::string& find_function();

// async function(action, value): the check of find_function on the element it held last.
const std::string& held_function();

// function(): the element find_function held last, as a remote object.
const std::string& held_element_function();

}  // namespace browser::detail
