#pragma once
// One link of a locator's chain: how to go from the matches so far to the next ones.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/browser.h"

namespace browser::detail {

struct Step {
    enum class Kind { css, role, text, title, has_text, first, nth, content_frame, closest };
    Kind kind;
    std::string value;  // selector, name or text; for nth the index in decimal
    Role role = Role::link;
    bool exact = false;
};

std::string role_name(Role role);

// The chain in readable form, e.g.  link "로그인" inside frame title "머리글 영역"
std::string describe_steps(const std::vector<Step>& steps);

// The steps of one document (between content_frame steps) for the injected query.
nlohmann::json steps_to_json(std::vector<Step>::const_iterator begin, std::vector<Step>::const_iterator end);

}  // namespace browser::detail
