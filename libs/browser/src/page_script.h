#pragma once
// The script run in our isolated world of a frame: page_script.js, embedded by the build.
// It is one function, called with the name of an entry and that entry's arguments:
//   "find" (segments, action, value, limits): finds the element down the segments and
//     checks whether the action can go ahead on it, waiting inside the page for up to
//     limits.wait ms (see waiting.h and the comment on find in the script for its answer);
//   "actOnHeld" (action, value, limits): the same check on the element find held last;
//   "heldElement" (): that element, as a remote object.

#include <string_view>

namespace browser::detail {

extern const std::string_view PAGE_SCRIPT;

}  // namespace browser::detail
