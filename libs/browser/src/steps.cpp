#include "steps.h"

namespace browser::detail {

std::string role_name(Role role) {
    switch (role) {
        case Role::link: return "link";
        case Role::button: return "button";
        case Role::checkbox: return "checkbox";
        case Role::radio: return "radio";
        case Role::rowheader: return "rowheader";
        case Role::columnheader: return "columnheader";
        case Role::listitem: return "listitem";
        case Role::textbox: return "textbox";
        case Role::heading: return "heading";
    }
    return "unknown";
}

namespace {

std::string quoted(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.append(1, '"').append(text).append(1, '"');
    return out;
}

std::string matched(const std::string& text, bool exact) {
    std::string out = exact ? "exactly " : "";
    out.append(quoted(text));
    return out;
}

}  // namespace

std::string describe_steps(const std::vector<Step>& steps) {
    // Built by appending: GCC 12 warns wrongly about "literal" + std::string here.
    std::string current;
    auto descend = [&current](std::string here) {
        if (!current.empty()) here.append(" inside ").append(current);
        current = std::move(here);
    };
    auto named = [](std::string kind, const Step& step) {
        if (!step.value.empty()) kind.append(" ").append(matched(step.value, step.exact));
        return kind;
    };
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::css: descend(std::string("css ").append(quoted(step.value))); break;
            case Step::Kind::role: descend(named(role_name(step.role), step)); break;
            case Step::Kind::text: descend(named("text", step)); break;
            case Step::Kind::title: descend(named("title", step)); break;
            case Step::Kind::has_text: current.append(" with text ").append(quoted(step.value)); break;
            case Step::Kind::first: current.append(" (first)"); break;
            case Step::Kind::nth: current.append(" (number ").append(step.value).append(" from 0)"); break;
            case Step::Kind::content_frame: current.insert(0, "frame "); break;
            case Step::Kind::closest:
                current = std::string("css ").append(quoted(step.value)).append(" around ").append(current);
                break;
        }
    }
    return current.empty() ? "page" : current;
}

nlohmann::json steps_to_json(std::vector<Step>::const_iterator begin, std::vector<Step>::const_iterator end) {
    nlohmann::json out = nlohmann::json::array();
    for (auto it = begin; it != end; ++it) {
        const Step& step = *it;
        switch (step.kind) {
            case Step::Kind::css: out.push_back({{"k", "css"}, {"v", step.value}}); break;
            case Step::Kind::role:
                out.push_back({{"k", "role"}, {"role", role_name(step.role)}, {"v", step.value}, {"exact", step.exact}});
                break;
            case Step::Kind::text: out.push_back({{"k", "text"}, {"v", step.value}, {"exact", step.exact}}); break;
            case Step::Kind::title: out.push_back({{"k", "title"}, {"v", step.value}, {"exact", step.exact}}); break;
            case Step::Kind::has_text: out.push_back({{"k", "has"}, {"v", step.value}}); break;
            case Step::Kind::first: out.push_back({{"k", "first"}}); break;
            case Step::Kind::nth: out.push_back({{"k", "nth"}, {"i", std::stoi(step.value)}}); break;
            case Step::Kind::content_frame: break;
            case Step::Kind::closest: out.push_back({{"k", "closest"}, {"v", step.value}}); break;
        }
    }
    return out;
}

}  // namespace browser::detail
