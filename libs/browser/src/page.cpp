// The page: its session, the events that keep its state, navigation, fixed waits, dialogs.

#include "certificate.h"
#include "cores.h"
#include "reported_as.h"
#include "steps.h"

namespace browser::detail {

PageCore::~PageCore() {
    if (connection)
        for (const auto& s : all_sessions()) connection->unsubscribe(s);
    if (browser) {
        std::lock_guard lock(connection->state_mutex());
        browser->pages.erase(session);
    }
}

Deadline PageCore::deadline_for(Timeout timeout) const { return Clock::now() + limit_for(timeout); }

std::string PageCore::closed_text() {
    std::lock_guard lock(connection->state_mutex());
    return closed_reason;
}

void PageCore::check_open() {
    std::string reason = closed_text();
    if (!reason.empty()) throw ClosedError(reason);
    if (connection->closed()) throw ClosedError("browser has closed");
}

json PageCore::call(const std::string& method, const json& params, Deadline deadline) {
    return call_in(session, method, params, deadline);
}

json PageCore::call_in(const std::string& on_session, const std::string& method, const json& params,
                       Deadline deadline) {
    check_open();
    try {
        return connection->call(method, params, on_session, deadline);
    } catch (const ClosedError&) {
        std::string reason = closed_text();
        throw ClosedError(reason.empty() ? "browser has closed" : reason);
    } catch (const ProtocolError&) {
        // A session that went away mid-call answers with an error; say what happened.
        std::string reason = closed_text();
        if (!reason.empty()) throw ClosedError(reason);
        throw;
    }
}

void PageCore::mark_closed(const std::string& reason) {
    if (closed_reason.empty()) closed_reason = reason;
}

std::string PageCore::main_frame_id() {
    std::lock_guard lock(connection->state_mutex());
    return main_frame;
}

unsigned long long PageCore::document_changes_now() {
    std::lock_guard lock(connection->state_mutex());
    return document_changes;
}

std::string PageCore::session_for(const std::string& frame_id) {
    std::lock_guard lock(connection->state_mutex());
    auto it = frame_sessions.find(frame_id);
    return it == frame_sessions.end() ? session : it->second;
}

std::vector<std::string> PageCore::all_sessions() {
    std::lock_guard lock(connection->state_mutex());
    std::vector<std::string> out = {session};
    for (const auto& [frame, s] : frame_sessions) out.push_back(s);
    return out;
}

void PageCore::listen(const std::string& on_session) {
    connection->subscribe(on_session, [this, on_session](const std::string& method, const json& params) {
        on_event(on_session, method, params);
    });
    // Sent together; their answers come in order. Frames of other sites attach as
    // targets of their own (flat sessions), found by their frame id.
    connection->send("Page.enable", json::object(), on_session);
    connection->send("Page.setLifecycleEventsEnabled", {{"enabled", true}}, on_session);
    connection->send("Target.setAutoAttach",
                     {{"autoAttach", true}, {"waitForDebuggerOnStart", false}, {"flatten", true}}, on_session);
}

void PageCore::attach_frame_target(const json& params) {
    const json& info = params.value("targetInfo", json::object());
    std::string child = params.value("sessionId", "");
    if (info.value("type", "") != "iframe" || child.empty()) return;
    {
        std::lock_guard lock(connection->state_mutex());
        frame_sessions[info.value("targetId", "")] = child;
        worlds.erase(info.value("targetId", ""));
    }
    listen(child);
}

int PageCore::world(const std::string& frame_id, Deadline deadline) {
    {
        std::lock_guard lock(connection->state_mutex());
        auto it = worlds.find(frame_id);
        if (it != worlds.end()) return it->second;
    }
    json reply = call_in(session_for(frame_id), "Page.createIsolatedWorld",
                      {{"frameId", frame_id}, {"worldName", "tavro"}, {"grantUniveralAccess", true}}, deadline);
    int id = reply.value("executionContextId", 0);
    std::lock_guard lock(connection->state_mutex());
    worlds[frame_id] = id;
    return id;
}

void PageCore::forget_world(const std::string& frame_id) {
    std::lock_guard lock(connection->state_mutex());
    worlds.erase(frame_id);
}

void PageCore::on_event(const std::string& from_session, const std::string& method, const json& params) {
    handle_event(from_session, method, params);
    // Waiting callers check their condition again.
    connection->notify();
}

void PageCore::handle_event(const std::string& from_session, const std::string& method, const json& params) {
    if (method == "Target.attachedToTarget") {
        attach_frame_target(params);
    } else if (method == "Target.detachedFromTarget") {
        std::string child = params.value("sessionId", "");
        {
            std::lock_guard lock(connection->state_mutex());
            for (auto it = frame_sessions.begin(); it != frame_sessions.end(); ++it)
                if (it->second == child) {
                    worlds.erase(it->first);
                    frame_sessions.erase(it);
                    break;
                }
        }
        connection->unsubscribe(child);
    } else if (method == "Page.lifecycleEvent") {
        std::lock_guard lock(connection->state_mutex());
        lifecycle.insert(params.value("frameId", "") + " " + params.value("loaderId", "") + " " +
                         params.value("name", ""));
        ++document_changes;
        connection->notify();  // wakes the waits that end on a change of a document
    } else if (method == "Page.frameNavigated") {
        const json& frame = params.value("frame", json::object());
        std::string id = frame.value("id", "");
        std::lock_guard lock(connection->state_mutex());
        worlds.erase(id);
        ++document_changes;
        connection->notify();
        if (!frame.contains("parentId") && from_session == session) {
            main_frame = id;
            main_loaders.push_back(frame.value("loaderId", ""));
            url = frame.value("url", "");
            if (frame.contains("unreachableUrl")) {
                unreachable_url = frame.value("unreachableUrl", "");
                unreachable_loader = frame.value("loaderId", "");
            }
        }
    } else if (method == "Security.visibleSecurityStateChanged" && from_session == session) {
        const json& state = params.value("visibleSecurityState", json::object());
        const json& certificate = state.value("certificateSecurityState", json::object());
        if (certificate.contains("certificate") && certificate["certificate"].is_array() &&
            !certificate["certificate"].empty()) {
            std::lock_guard lock(connection->state_mutex());
            shown_certificates.clear();
            for (const json& der : certificate["certificate"])
                if (der.is_string()) shown_certificates.push_back(der.get<std::string>());
            ++certificate_states;
        }
    } else if (method == "Page.navigatedWithinDocument") {
        std::lock_guard lock(connection->state_mutex());
        if (params.value("frameId", "") == main_frame) url = params.value("url", "");
    } else if (method == "Page.frameDetached") {
        std::lock_guard lock(connection->state_mutex());
        worlds.erase(params.value("frameId", ""));
    } else if (method == "Runtime.executionContextDestroyed" || method == "Runtime.executionContextsCleared") {
        // Not enabled; worlds are forgotten on navigation and on a failing call instead.
    } else if (method == "Page.javascriptDialogOpening") {
        DialogHandler handler;
        {
            std::lock_guard lock(connection->state_mutex());
            handler = std::move(dialog_handler);
            dialog_handler = nullptr;
        }
        if (!handler) {
            connection->send("Page.handleJavaScriptDialog", {{"accept", false}}, from_session);
            std::lock_guard lock(connection->state_mutex());
            ++dialogs_answered;
            connection->notify();
            return;
        }
        auto core = std::make_shared<DialogCore>();
        core->session = from_session;
        core->type = params.value("type", "");
        core->message = params.value("message", "");
        std::weak_ptr<PageCore> weak = weak_from_this();
        connection->post([weak, core, handler = std::move(handler)] {
            auto page = weak.lock();
            if (!page) return;
            core->page = page;
            Dialog dialog(core);
            const auto answered = [&] {
                core->page.reset();
                std::lock_guard lock(page->connection->state_mutex());
                ++page->dialogs_answered;
            };
            try {
                handler(dialog);
            } catch (...) {
                if (!dialog.handled()) {
                    try { dialog.dismiss(); } catch (...) {}
                }
                answered();
                throw;
            }
            if (!dialog.handled()) {
                try { dialog.dismiss(); } catch (const Error&) {}
            }
            answered();
        });
    } else if (method == "Inspector.detached" && from_session == session) {
        std::lock_guard lock(connection->state_mutex());
        mark_closed("page has closed (" + params.value("reason", "detached") + ")");
    } else if (method == "Inspector.targetCrashed" && from_session == session) {
        std::lock_guard lock(connection->state_mutex());
        mark_closed("page has crashed");
        connection->notify();
    } else if (method == "Tavro.connectionClosed") {
        std::lock_guard lock(connection->state_mutex());
        mark_closed("browser has closed");
        connection->notify();
    }
}

std::shared_ptr<PageCore> open_page(const std::shared_ptr<ContextCore>& context) {
    auto& browser = context->browser;
    Connection& connection = *browser->connection;
    Deadline deadline = Clock::now() + browser->default_timeout;
    json target = connection.call("Target.createTarget", {{"url", "about:blank"}, {"browserContextId", context->id}},
                                  "", deadline);
    std::string target_id = target.value("targetId", "");
    json attached = connection.call("Target.attachToTarget", {{"targetId", target_id}, {"flatten", true}}, "", deadline);

    auto page = std::make_shared<PageCore>();
    page->browser = browser;
    page->context = context;
    page->connection = &connection;
    page->target_id = target_id;
    page->session = attached.value("sessionId", "");
    page->default_timeout = browser->default_timeout;
    {
        std::lock_guard lock(connection.state_mutex());
        browser->pages[page->session] = page.get();
    }
    page->listen(page->session);
    // Its events carry the certificate a page was shown, also one that was refused.
    connection.send("Security.enable", json::object(), page->session);
    json tree = page->call("Page.getFrameTree", json::object(), deadline);
    {
        std::lock_guard lock(connection.state_mutex());
        if (page->main_frame.empty()) {
            page->main_frame = tree["frameTree"]["frame"].value("id", "");
            page->url = tree["frameTree"]["frame"].value("url", "");
        }
    }
    return page;
}

}  // namespace browser::detail

namespace browser {

using namespace detail;

Page::Page(std::shared_ptr<PageCore> core) : core_(std::move(core)) {}

namespace {

// The browser puts up its error page right after it answers the navigation; its events
// say which address failed (after redirects) and which certificate was shown.
constexpr std::chrono::milliseconds ERROR_PAGE_WAIT{2000};

NavigationError navigation_failure(PageCore& core, const std::string& what, const std::string& error,
                                   const std::string& loader, unsigned long long certificate_states_before,
                                   Deadline deadline) {
    const bool certificate_error = error.rfind("net::ERR_CERT_", 0) == 0;
    core.connection->wait(deadline, [&] {
        return !core.closed_reason.empty() ||
               ((loader.empty() || core.unreachable_loader == loader) &&
                (!certificate_error || core.certificate_states > certificate_states_before));
    });
    std::string failed_url;
    std::optional<Certificate> certificate;
    {
        std::lock_guard lock(core.connection->state_mutex());
        if (!loader.empty() && core.unreachable_loader == loader) failed_url = core.unreachable_url;
        if (certificate_error && core.certificate_states > certificate_states_before && !core.shown_certificates.empty())
            certificate = certificate_from_der(decode_base64(core.shown_certificates.front()));
    }
    return NavigationError(what + " failed: " + error, error, failed_url, certificate);
}

}  // namespace


void Page::navigate(const std::string& url, Timeout timeout) {
    std::string what = "navigate to " + url;
    auto limit = core_->limit_for(timeout);
    Deadline deadline = Clock::now() + limit;
    reported_as(what, [&] {
        std::size_t commits_before;
        unsigned long long certificate_states_before;
        {
            std::lock_guard lock(core_->connection->state_mutex());
            commits_before = core_->main_loaders.size();
            certificate_states_before = core_->certificate_states;
        }
        json reply;
        try {
            reply = core_->call("Page.navigate", {{"url", url}}, deadline);
        } catch (const ProtocolError& e) {
            // The browser's own words, without our method name in front.
            std::string text = e.what();
            const std::string prefix = "Page.navigate: ";
            if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
            throw NavigationError(what + " failed: " + text, "");
        } catch (const CallTimeout&) {
            throw NavigationError(what + " timed out after " + std::to_string(limit.count()) + " ms: no response", "");
        }
        if (auto error = reply.value("errorText", std::string()); !error.empty())
            throw navigation_failure(*core_, what, error, reply.value("loaderId", ""), certificate_states_before,
                                     std::min(deadline, Clock::now() + ERROR_PAGE_WAIT));
        std::string loader = reply.value("loaderId", "");
        if (loader.empty()) return;  // the same document: nothing loads
        std::string frame = reply.value("frameId", core_->main_frame_id());
        auto has_loaded = [&](const std::string& document) {
            return core_->lifecycle.count(frame + " " + document + " load") > 0;
        };
        bool loaded = core_->connection->wait(deadline, [&] {
            if (!core_->closed_reason.empty() || has_loaded(loader)) return true;
            // The page went on to another document (a script or refresh redirecting it
            // before its load event): the load of that one counts.
            const auto& committed = core_->main_loaders;
            return committed.size() > commits_before && committed.back() != loader && has_loaded(committed.back());
        });
        core_->check_open();
        if (!loaded)
            throw NavigationError(what + " timed out after " + std::to_string(limit.count()) +
                                      " ms: the load event has not fired", "");
    });
}

std::string Page::url() const {
    std::lock_guard lock(core_->connection->state_mutex());
    return core_->url;
}

std::size_t Page::main_document_count() const {
    std::lock_guard lock(core_->connection->state_mutex());
    return core_->main_loaders.size();
}

Locator Page::locator(const std::string& css) const { return Locator(core_, {}).locator(css); }
Locator Page::get_by_role(Role role, const std::string& name, bool exact) const {
    return Locator(core_, {}).get_by_role(role, name, exact);
}
Locator Page::get_by_text(const std::string& text, bool exact) const {
    return Locator(core_, {}).get_by_text(text, exact);
}
Locator Page::get_by_title(const std::string& text, bool exact) const {
    return Locator(core_, {}).get_by_title(text, exact);
}

void Page::wait_for_timeout(std::chrono::milliseconds duration) {
    // Returns early only when the page or browser has gone; the next step then says so.
    core_->connection->wait(Clock::now() + duration, [&] { return !core_->closed_reason.empty(); });
}

void Page::wait_for_change(std::chrono::milliseconds most) {
    PageCore& core = *core_;
    unsigned long long changes, dialogs;
    {
        std::lock_guard lock(core.connection->state_mutex());
        changes = core.document_changes;
        dialogs = core.dialogs_answered;
    }
    core.connection->wait(Clock::now() + most, [&] {
        return !core.closed_reason.empty() || core.document_changes != changes || core.dialogs_answered != dialogs;
    });
}

void Page::once_dialog(DialogHandler handler) {
    std::lock_guard lock(core_->connection->state_mutex());
    core_->dialog_handler = std::move(handler);
}

std::string Page::evaluate(const std::string& expression) {
    return reported_as("evaluate", [&] {
        json reply = core_->call("Runtime.evaluate",
                                 {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}},
                                 core_->deadline_for(std::nullopt));
        if (reply.contains("exceptionDetails")) {
            const json& details = reply["exceptionDetails"];
            std::string text = details.value("text", "exception");
            if (details.contains("exception"))
                text = details["exception"].value("description", text);
            throw Error("evaluate failed: " + text);
        }
        const json& result = reply["result"];
        return result.contains("value") ? result["value"].dump() : std::string("null");
    });
}

void Page::set_default_timeout(std::chrono::milliseconds timeout) { core_->default_timeout = timeout; }

void Page::close() {
    if (!core_->closed_text().empty() || core_->connection->closed()) return;
    try {
        core_->connection->call("Target.closeTarget", {{"targetId", core_->target_id}}, "",
                                Clock::now() + CLOSE_TIMEOUT);
    } catch (const Error&) {
        // Gone already: closed is what we wanted.
    }
    std::lock_guard lock(core_->connection->state_mutex());
    core_->mark_closed("page has closed");
    core_->connection->notify();
}

Dialog::Dialog(std::shared_ptr<DialogCore> core) : core_(std::move(core)) {}
std::string Dialog::type() const { return core_->type; }
std::string Dialog::message() const { return core_->message; }
bool Dialog::handled() const { return core_->handled; }

void Dialog::accept(const std::string& prompt_text) {
    if (core_->handled) throw Error("accept dialog failed: it has been handled already");
    core_->handled = true;
    json params = {{"accept", true}};
    if (!prompt_text.empty()) params["promptText"] = prompt_text;
    reported_as("accept dialog", [&] {
        return core_->page->call_in(core_->session, "Page.handleJavaScriptDialog", params, Clock::now() + CLOSE_TIMEOUT);
    });
}

void Dialog::dismiss() {
    if (core_->handled) throw Error("dismiss dialog failed: it has been handled already");
    core_->handled = true;
    reported_as("dismiss dialog", [&] {
        return core_->page->call_in(core_->session, "Page.handleJavaScriptDialog", {{"accept", false}},
                                    Clock::now() + CLOSE_TIMEOUT);
    });
}

}  // namespace browser
