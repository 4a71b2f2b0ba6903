// Locators and frame handles: resolved afresh down the whole chain at every action, then
// the action's own waiting (exists, visible, stable, enabled, receives the event).

#include <algorithm>

#include "cores.h"
#include "page_script.h"
#include "reported_as.h"
#include "steps.h"
#include "waiting.h"

namespace browser {

using namespace detail;

namespace {

constexpr const char* OBJECT_GROUP = "tavro";

// The outcome of one attempt to find the element.
struct Found {
    int count = 0;            // matches of the last segment; 1 means the element is held
    std::string session;      // the session of the world that holds it
    int context = 0;          // that world's execution context
    double x = 0, y = 0;      // where the element's document lies in the page's viewport
    json check;               // the action's check on the element, when one was asked for
    std::string seen;         // when not found: what was seen ("not found", "frame ... not found", ...)
};

// Failures that end an action at once rather than being waited out.
class ActionFailure : public Error {
public:
    using Error::Error;
};

std::string plural_matches(int count) { return std::to_string(count) + " elements match"; }

// The limits of the page script's waiting: up to wait inside the page (0: one look).
json page_limits(std::chrono::milliseconds wait) {
    return {{"wait", wait.count()}, {"recheck", RECHECK_INTERVAL.count()}, {"frame", FRAME_WAIT.count()}};
}

// Runs an entry of the page script in our world of the frame; its value.
json call_in_world(PageCore& page, const std::string& session, const std::string& frame_id, int world,
                   const char* entry, const json& values, bool by_value, Deadline deadline) {
    static const std::string declaration(PAGE_SCRIPT);
    json arguments = json::array({{{"value", entry}}});
    for (const json& value : values) arguments.push_back({{"value", value}});
    json params = {{"functionDeclaration", declaration},
                   {"executionContextId", world},
                   {"arguments", arguments},
                   {"returnByValue", by_value},
                   {"awaitPromise", true}};
    if (!by_value) {
        params["objectGroup"] = OBJECT_GROUP;
        page.objects_made = true;
    }
    json reply;
    try {
        reply = page.call_in(session, "Runtime.callFunctionOn", params, deadline);
    } catch (const ProtocolError&) {
        page.forget_world(frame_id);
        throw;
    }
    if (reply.contains("exceptionDetails")) {
        page.forget_world(frame_id);
        throw ProtocolError("the query failed in the page");
    }
    return reply["result"];
}

// One attempt down the chain: page, frame elements, the element, and the action's check
// on it when action is not null. With waiting, it waits inside each world for its part
// of the chain as waiting.h says; without, it takes one look. Frames of the same process
// take one call for the whole chain; each frame in a process of its own adds a few.
Found find_once(PageCore& page, const std::vector<Step>& steps, Deadline deadline, const json& action = nullptr,
                bool waiting = false, const json& value = nullptr) {
    std::vector<std::vector<Step>::const_iterator> ends;  // where each document's steps end
    for (auto it = steps.begin(); it != steps.end(); ++it)
        if (it->kind == Step::Kind::content_frame) ends.push_back(it);
    ends.push_back(steps.end());
    json segments = json::array();
    for (std::size_t i = 0; i < ends.size(); ++i)
        segments.push_back(steps_to_json(i == 0 ? steps.begin() : ends[i - 1] + 1, ends[i]));
    auto frame_text = [&](std::size_t segment) {
        return describe_steps(std::vector<Step>(steps.begin(), ends[segment]));
    };

    Found found;
    std::string frame_id = page.main_frame_id();
    std::size_t start = 0;
    for (;;) {
        found.session = page.session_for(frame_id);
        found.context = page.world(frame_id, deadline);
        json remaining(segments.begin() + static_cast<std::ptrdiff_t>(start), segments.end());
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const auto wait = waiting ? std::clamp(left, std::chrono::milliseconds(0), IN_PAGE_WAIT)
                                  : std::chrono::milliseconds(0);
        json result = call_in_world(page, found.session, frame_id, found.context, "find",
                                    json::array({remaining, action, value, page_limits(wait)}), true, deadline);
        const json& outcome = result.value("value", json::object());
        if (!outcome.is_object()) throw ProtocolError("the query gave no answer");
        if (outcome.contains("error")) {
            std::string text = outcome.value("error", "");
            throw ActionFailure(text.rfind("error: ", 0) == 0 ? text.substr(7) : text);
        }
        const std::size_t segment = start + outcome.value("segment", 0);
        const int count = outcome.value("count", 0);
        const bool last = segment + 1 >= segments.size();
        found.x += outcome.value("x", 0.0);
        found.y += outcome.value("y", 0.0);
        if (last) {
            found.count = count;
            found.seen = count == 0 ? "not found" : plural_matches(count);
            if (count == 1) found.check = outcome.value("check", json::object());
            return found;
        }
        if (count > 1) throw ActionFailure("frame element " + frame_text(segment) + ": " + plural_matches(count));
        if (count == 0) {
            found.seen = "frame element " + frame_text(segment) + " not found";
            return found;
        }
        // A frame element whose document this world cannot reach: on to that frame's own world.
        json element = call_in_world(page, found.session, frame_id, found.context, "heldElement", json::array(),
                                     false, deadline);
        json node = page.call_in(found.session, "DOM.describeNode", {{"objectId", element.value("objectId", "")}},
                                 deadline);
        std::string child = node["node"].value("frameId", "");
        if (child.empty()) throw ActionFailure(frame_text(segment) + " is not a frame or iframe element");
        frame_id = child;
        start = segment + 1;
    }
}

// The action's check again on the element that the last find_once held.
json on_held(PageCore& page, const Found& found, const std::string& action, const json& value, Deadline deadline) {
    json result = call_in_world(page, found.session, "", found.context, "actOnHeld",
                                json::array({action, value, page_limits(std::chrono::milliseconds(0))}), true,
                                deadline);
    json state = result.value("value", json::object());
    return state.is_object() ? state : json::object();
}

void release_objects(PageCore& page) {
    if (!page.objects_made || page.connection->closed()) return;
    page.objects_made = false;
    for (const auto& session : page.all_sessions())
        page.connection->send("Runtime.releaseObjectGroup", {{"objectGroup", OBJECT_GROUP}}, session);
}

void mouse_click(PageCore& page, double x, double y, Deadline deadline) {
    // Sent together (the browser keeps their order); a dialog raised by the click is
    // handled while waiting for the answers.
    json base = {{"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}};
    json move = {{"type", "mouseMoved"}, {"x", x}, {"y", y}};
    json press = base;
    press["type"] = "mousePressed";
    press["buttons"] = 1;
    json release = base;
    release["type"] = "mouseReleased";
    page.connection->send("Input.dispatchMouseEvent", move, page.session);
    page.connection->send("Input.dispatchMouseEvent", press, page.session);
    page.call("Input.dispatchMouseEvent", release, deadline);
}

// How the browser counts a text's length (maxlength): characters beyond the BMP take two.
std::size_t utf16_length(const std::string& utf8) {
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string ms(std::chrono::milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

// How one attempt of an action or query ended, when it did not fail.
enum class Outcome {
    done,        // it did what it was asked
    not_yet,     // the element is not there or not ready (seen says how)
    replaced,    // its document was being replaced: try again on the new one
    unanswered,  // the deadline passed inside a call
};

// Runs one attempt and translates its failures, the same for every action and query: a
// failure of the action itself or a closed page or browser ends it as failed + why; a
// call the browser refused means that its document was being replaced. The remote
// objects the attempt made are let go, except after an unanswered call, whose answer
// may still come.
template <typename Attempt>
Outcome run_attempt(PageCore& page, const std::string& failed, Attempt&& attempt) {
    try {
        bool done = attempt();
        release_objects(page);
        return done ? Outcome::done : Outcome::not_yet;
    } catch (const ActionFailure& e) {
        release_objects(page);
        throw Error(failed + e.what());
    } catch (const ClosedError& e) {
        throw Error(failed + e.what());
    } catch (const CallTimeout&) {
        return Outcome::unanswered;
    } catch (const ProtocolError&) {
        release_objects(page);
        return Outcome::replaced;
    }
}

// A query that does not wait (count, is_visible): one look, and one more when its
// document was being replaced; then it counts as not there.
constexpr int QUERY_LOOKS = 2;

template <typename Look>
void look_without_waiting(PageCore& page, const std::string& what, Look&& look) {
    const std::string failed = what + " failed: ";
    for (int looks = 0; looks < QUERY_LOOKS; ++looks) {
        switch (run_attempt(page, failed, look)) {
            case Outcome::done:
            case Outcome::not_yet:
                return;
            case Outcome::unanswered:
                throw Error(failed + NO_ANSWER);
            case Outcome::replaced:
                break;
        }
    }
}

// The action's waiting loop (see waiting.h). attempt() returns true when done, or sets
// seen and returns false; it waits inside the page itself.
template <typename Attempt>
void wait_for_action(PageCore& page, const std::string& what, Timeout timeout, Attempt&& attempt) {
    auto limit = page.limit_for(timeout);
    Deadline deadline = Clock::now() + limit;
    std::string seen = "not found";
    // Failures that do not wait the limit out still name it.
    const std::string failed = what + " failed (time limit " + ms(limit) + "): ";
    for (;;) {
        const unsigned long long changes_before = page.document_changes_now();
        const Outcome outcome = run_attempt(page, failed, [&] { return attempt(deadline, seen); });
        if (outcome == Outcome::done) return;
        const bool replaced = outcome == Outcome::replaced;
        if (replaced && seen == "not found") seen = "not found (the document was loading)";
        if (Clock::now() >= deadline) throw Error(what + " timed out after " + ms(limit) + ": " + seen);
        if (replaced)
            page.connection->wait(std::min(deadline, Clock::now() + RETRY_PAUSE), [&] {
                return !page.closed_reason.empty() || page.document_changes != changes_before;
            });
        try {
            page.check_open();
        } catch (const ClosedError& e) {
            throw Error(failed + e.what());
        }
    }
}

// What an element check saw; a wrong kind of element ends the action at once.
bool ready_for(const json& state, std::string& seen) {
    if (state.value("state", "") == "ok") return true;
    seen = state.value("state", "not ready");
    if (state.value("fatal", false)) throw ActionFailure(seen);
    return false;
}

// Finds the single element; false (with seen set) when it is not there yet.
bool find_single(PageCore& page, const std::vector<Step>& steps, Deadline deadline, std::string& seen, Found& found,
                 const std::string& action, const json& value = nullptr) {
    found = find_once(page, steps, deadline, action, true, value);
    if (found.count == 1) return true;
    if (found.count > 1) throw ActionFailure(plural_matches(found.count));
    seen = found.seen;
    return false;
}

}  // namespace

Locator::Locator(std::shared_ptr<PageCore> page, std::vector<Step> steps)
    : page_(std::move(page)), steps_(std::move(steps)) {}
Locator::~Locator() = default;
Locator::Locator(const Locator&) = default;
Locator& Locator::operator=(const Locator&) = default;
Locator::Locator(Locator&&) noexcept = default;
Locator& Locator::operator=(Locator&&) noexcept = default;

Locator Locator::with(Step step) const {
    std::vector<Step> steps = steps_;
    steps.push_back(std::move(step));
    return Locator(page_, std::move(steps));
}

Locator Locator::locator(const std::string& css) const { return with({Step::Kind::css, css}); }
Locator Locator::get_by_role(Role role, const std::string& name, bool exact) const {
    return with({Step::Kind::role, name, role, exact});
}
Locator Locator::get_by_text(const std::string& text, bool exact) const {
    return with({Step::Kind::text, text, Role::link, exact});
}
Locator Locator::get_by_title(const std::string& text, bool exact) const {
    return with({Step::Kind::title, text, Role::link, exact});
}
Locator Locator::filter_has_text(const std::string& text) const { return with({Step::Kind::has_text, text}); }
Locator Locator::closest(const std::string& css) const { return with({Step::Kind::closest, css}); }
Locator Locator::first() const { return with({Step::Kind::first, ""}); }
Locator Locator::nth(int index) const { return with({Step::Kind::nth, std::to_string(index)}); }
Frame Locator::content_frame() const { return Frame(*this); }

std::string Locator::describe() const { return describe_steps(steps_); }

int Locator::count() const {
    int count = 0;
    look_without_waiting(*page_, "count of " + describe(), [&] {
        count = find_once(*page_, steps_, page_->deadline_for(std::nullopt)).count;
        return true;
    });
    return count;
}

void Locator::click(Timeout timeout) const {
    PageCore& page = *page_;
    wait_for_action(page, "click on " + describe(), timeout,
                    [&](Deadline deadline, std::string& seen) {
        Found found;
        if (!find_single(page, steps_, deadline, seen, found, "click")) return false;
        const json& ready = found.check;
        if (!ready_for(ready, seen)) return false;
        try {
            mouse_click(page, found.x + ready.value("x", 0.0), found.y + ready.value("y", 0.0), deadline);
        } catch (const ProtocolError& e) {
            // Never click twice: a refused mouse event ends the action.
            throw ActionFailure(std::string("the browser refused the mouse event: ") + e.what());
        }
        return true;
    });
}

void Locator::fill(const std::string& value, Timeout timeout) const {
    PageCore& page = *page_;
    // The value is a secret as far as we know: it goes only into the browser's input call.
    wait_for_action(page, "fill " + describe(), timeout,
                    [&](Deadline deadline, std::string& seen) {
        Found found;
        if (!find_single(page, steps_, deadline, seen, found, value.empty() ? "clear" : "fill",
                         json{{"length", utf16_length(value)}}))
            return false;
        const json& ready = found.check;
        if (ready.contains("maxlength")) {
            release_objects(page);
            throw ValueTooLong("fill " + describe() + " refused: " + ready.value("state", ""),
                               ready.value("maxlength", 0));
        }
        if (!ready_for(ready, seen)) return false;
        if (ready.value("direct", false)) {
            json set = on_held(page, found, "set-value", value, deadline);
            if (set.value("state", "") != "ok") {
                seen = set.value("state", "not ready");
                return false;
            }
        } else if (!value.empty()) {
            page.call("Input.insertText", {{"text", value}}, deadline);
        }
        return true;
    });
}

namespace {

// Ticks (or unticks) with a real click unless it is so already, then verifies it.
void set_ticked(PageCore& page, const std::vector<Step>& steps, const std::string& what, bool ticked,
                Timeout timeout) {
    const char* action = ticked ? "check" : "uncheck";
    wait_for_action(page, what, timeout, [&](Deadline deadline, std::string& seen) {
        Found found;
        if (!find_single(page, steps, deadline, seen, found, action)) return false;
        const json& ready = found.check;
        if (!ready_for(ready, seen)) return false;
        if (ready.value("done", false)) return true;
        try {
            mouse_click(page, found.x + ready.value("x", 0.0), found.y + ready.value("y", 0.0), deadline);
        } catch (const ProtocolError& e) {
            throw ActionFailure(std::string("the browser refused the mouse event: ") + e.what());
        }
        json after = on_held(page, found, "read", nullptr, deadline);
        if (after.value("checked", false) != ticked)
            throw ActionFailure(ticked ? "the click did not tick it" : "the click did not untick it");
        return true;
    });
}

}  // namespace

void Locator::check(Timeout timeout) const { set_ticked(*page_, steps_, "check " + describe(), true, timeout); }

void Locator::uncheck(Timeout timeout) const {
    set_ticked(*page_, steps_, "uncheck " + describe(), false, timeout);
}

void Locator::wait_for_visible(Timeout timeout) const {
    PageCore& page = *page_;
    wait_for_action(page, "wait for " + describe() + " to be visible", timeout,
                    [&](Deadline deadline, std::string& seen) {
                        Found found;
                        if (!find_single(page, steps_, deadline, seen, found, "visible")) return false;
                        const json& state = found.check;
                        if (state.value("state", "") == "ok") return true;
                        seen = state.value("state", "not visible");
                        return false;
                    });
}

namespace {

json read_element(PageCore& page, const std::vector<Step>& steps, const std::string& what, Timeout timeout,
                  const char* action = "read") {
    json out;
    wait_for_action(page, what, timeout, [&](Deadline deadline, std::string& seen) {
        Found found;
        if (!find_single(page, steps, deadline, seen, found, action)) return false;
        out = found.check;
        return out.value("state", "") == "ok";
    });
    return out;
}

}  // namespace

std::string Locator::text_content(Timeout timeout) const {
    return read_element(*page_, steps_, "read text of " + describe(), timeout).value("text", "");
}

std::string Locator::input_value(Timeout timeout) const {
    return read_element(*page_, steps_, "read value of " + describe(), timeout).value("value", "");
}

std::string Locator::visible_text(Timeout timeout) const {
    return read_element(*page_, steps_, "read visible text of " + describe(), timeout, "visible-text").value("text", "");
}

bool Locator::is_checked(Timeout timeout) const {
    return read_element(*page_, steps_, "read state of " + describe(), timeout).value("checked", false);
}

bool Locator::is_visible() const {
    bool visible = false;
    look_without_waiting(*page_, "visibility of " + describe(), [&] {
        Found found = find_once(*page_, steps_, page_->deadline_for(std::nullopt), "read");
        if (found.count > 1) throw ActionFailure(plural_matches(found.count));
        visible = found.count == 1 && found.check.value("visible", false);
        return true;
    });
    return visible;
}

Frame::Frame(Locator frame_element) : root_(frame_element.with({Step::Kind::content_frame, ""})) {}
Locator Frame::locator(const std::string& css) const { return root_.locator(css); }
Locator Frame::get_by_role(Role role, const std::string& name, bool exact) const {
    return root_.get_by_role(role, name, exact);
}
Locator Frame::get_by_text(const std::string& text, bool exact) const { return root_.get_by_text(text, exact); }
Locator Frame::get_by_title(const std::string& text, bool exact) const { return root_.get_by_title(text, exact); }
std::string Frame::describe() const { return root_.describe(); }

}  // namespace browser
