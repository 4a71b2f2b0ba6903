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

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string matched(const std::string& text, bool exact) {
    return exact ? "exactly " + quoted(text) : quoted(text);
}

}  // namespace

std::string describe_steps(const std::vector<Step>& steps) {
    std::string current;
    auto descend = [&current](const std::string& here) {
        current = current.empty() ? here : here + " inside " + current;
    };
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Kind::css: descend("css " + quoted(step.value)); break;
            case Step::Kind::role:
                descend(role_name(step.role) + (step.value.empty() ? "" : " " + matched(step.value, step.exact)));
                break;
            case Step::Kind::text: descend("text " + matched(step.value, step.exact)); break;
            case Step::Kind::title: descend("title " + matched(step.value, step.exact)); break;
            case Step::Kind::has_text: current += " with text " + quoted(step.value); break;
            case Step::Kind::first: current += " (first)"; break;
            case Step::Kind::content_frame: current = "frame " + current; break;
            case Step::Kind::closest: current = "css " + quoted(step.value) + " around " + current; break;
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
            case Step::Kind::content_frame: break;
            case Step::Kind::closest: out.push_back({{"k", "closest"}, {"v", step.value}}); break;
        }
    }
    return out;
}

}  // namespace browser::detail
