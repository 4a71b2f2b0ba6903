// Launch and close: the facility, the browser process with its profile, contexts.

#include "browser_search.h"
#include "cores.h"
#include "edge_policy.h"
#include "launch_arguments.h"
#include "platform/paths.h"
#include "reported_as.h"

namespace browser::detail {

void BrowserCore::on_event(const std::string& method, const json& params) {
    if (method == "Target.detachedFromTarget") {
        std::lock_guard lock(connection->state_mutex());
        auto it = pages.find(params.value("sessionId", ""));
        if (it != pages.end()) it->second->mark_closed("page has closed (its window was closed)");
        connection->notify();
    }
}

void BrowserCore::close() {
    std::lock_guard lock(close_mutex);
    if (closed) return;
    closed = true;
    // The profile is removed right after, so the browser's own shutdown, which spends
    // most of its time saving that profile, is of no use: a browser whose helpers a kill
    // reaches too is ended at once. Otherwise it is asked to close first, which ends its
    // helpers, and is ended once it has taken that.
    const bool kill_at_once = process && process->kill_reaches_helpers();
    bool close_taken = false;
    if (!kill_at_once && connection && !connection->closed()) {
        try {
            connection->call("Browser.close", json::object(), "", Clock::now() + CLOSE_TIMEOUT);
            close_taken = true;
        } catch (const Error&) {
            // Closing anyway below.
        }
    }
    if (connection) connection->close_sending();
    if (process && (kill_at_once || close_taken || !process->wait_for_exit(CLOSE_TIMEOUT))) {
        process->kill();
        // Killed processes run no more code; their teardown and the removal overlap.
        if (profile) profile->remove_what_is_free();
        process->wait_for_exit(CLOSE_TIMEOUT);
    }
    if (connection) connection->join_reader();
    if (profile) profile->remove();
}

BrowserCore::~BrowserCore() {
    try {
        close();
    } catch (...) {
    }
}

}  // namespace browser::detail

namespace browser {

using namespace detail;

Facility::Facility(std::shared_ptr<FacilityCore> core) : core_(std::move(core)) {}

Facility Facility::start() { return Facility(std::make_shared<FacilityCore>()); }

namespace {

bool is_edge(const std::filesystem::path& executable) {
    std::string name = platform::path_to_utf8(executable.filename());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "msedge.exe" || name == "msedge";
}

}  // namespace

Browser Facility::launch(const LaunchOptions& options) {
    std::filesystem::path executable = find_browser(options.channel, options.executable);
    // Started under such a policy, Edge would run without the pipe and never answer.
    if (is_edge(executable))
        if (const auto policy = edge_policy_forbidding_remote_control())
            throw BrowserForbiddenByPolicy("launch " + platform::path_to_utf8(executable) +
                                               " refused: a company policy forbids its remote control (" +
                                               policy->where + ")",
                                           policy->name);
    auto core = std::make_shared<BrowserCore>();
    core->default_timeout = options.default_timeout;
    core->profile = std::make_unique<ProfileFolder>();
    auto arguments = launch_arguments(options, core->profile->path(), sandbox_needs_disabling());
    SpawnedBrowser spawned = spawn_browser(executable, arguments, core->profile->path(), options.removed_environment);
    core->process = std::move(spawned.process);
    core->connection = std::make_unique<Connection>(std::move(spawned.transport));
    BrowserCore* raw = core.get();
    core->connection->subscribe("", [raw](const std::string& method, const json& params) {
        raw->on_event(method, params);
    });
    std::string what = "launch " + platform::path_to_utf8(executable);
    try {
        json version = core->connection->call("Browser.getVersion", json::object(), "",
                                              Clock::now() + options.default_timeout);
        core->version = version.value("product", "");
    } catch (const ClosedError&) {
        core->process->wait_for_exit(std::chrono::milliseconds(1000));
        std::string how = core->process->exit_description();
        core->close();
        throw BrowserEnded(what + " failed: the browser ended before it answered (" + how + ")", how);
    } catch (const CallTimeout&) {
        core->close();
        throw Error(what + " failed: the browser did not answer within " +
                    std::to_string(options.default_timeout.count()) + " ms");
    } catch (const ProtocolError& e) {
        core->close();
        throw Error(what + " failed: " + e.what());
    }
    std::lock_guard lock(core_->mutex);
    core_->browsers.push_back(core);
    return Browser(core);
}

void Facility::stop() {
    std::vector<std::weak_ptr<BrowserCore>> browsers;
    {
        std::lock_guard lock(core_->mutex);
        browsers.swap(core_->browsers);
    }
    for (auto& weak : browsers)
        if (auto core = weak.lock()) core->close();
}

Browser::Browser(std::shared_ptr<BrowserCore> core) : core_(std::move(core)) {}

Context Browser::new_context() {
    return reported_as("new context", [&] {
        json reply = core_->connection->call("Target.createBrowserContext", {{"disposeOnDetach", true}}, "",
                                             Clock::now() + core_->default_timeout);
        auto context = std::make_shared<ContextCore>();
        context->browser = core_;
        context->id = reply.value("browserContextId", "");
        return Context(context);
    });
}

void Browser::close() { core_->close(); }

bool Browser::is_connected() const { return !core_->closed && !core_->connection->closed(); }

std::string Browser::version() const { return core_->version; }

int Browser::process_id() const { return core_->process ? core_->process->id() : 0; }

Context::Context(std::shared_ptr<ContextCore> core) : core_(std::move(core)) {}

Page Context::new_page() {
    {
        std::lock_guard lock(core_->mutex);
        if (core_->closed) throw Error("new page failed: context has closed");
    }
    return reported_as("new page", [&] {
        auto page = open_page(core_);
        std::lock_guard lock(core_->mutex);
        core_->pages.push_back(page);
        return Page(page);
    });
}

void Context::close() {
    std::vector<std::weak_ptr<PageCore>> pages;
    {
        std::lock_guard lock(core_->mutex);
        if (core_->closed) return;
        core_->closed = true;
        pages.swap(core_->pages);
    }
    Connection& connection = *core_->browser->connection;
    // Not waited for: the browser takes calls in order, so every later one finds the
    // context gone, and a browser that is closed next ends with it anyway.
    connection.send("Target.disposeBrowserContext", {{"browserContextId", core_->id}}, "");
    std::lock_guard lock(connection.state_mutex());
    for (auto& weak : pages)
        if (auto page = weak.lock()) page->mark_closed("context has closed");
    connection.notify();
}

}  // namespace browser
