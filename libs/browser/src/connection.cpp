#include "connection.h"

#include <chrono>
#include <cstdio>

#include "platform/paths.h"

namespace browser::detail {

namespace {

// TAVRO_BROWSER_TRACE=1 prints the traffic to standard error for debugging: methods, ids,
// sessions and error texts only, never parameters or results (they may hold typed
// passwords or values read back from fields).
bool tracing() {
    static const bool on = platform::environment_variable("TAVRO_BROWSER_TRACE").value_or("") == "1";
    return on;
}

// Milliseconds since the first traced message, to see where the time goes.
double trace_ms() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Connection::Connection(std::unique_ptr<Transport> transport) : transport_(std::move(transport)) {
    reader_ = std::thread([this] { read_messages(); });
}

Connection::~Connection() {
    close_sending();
    join_reader();
}

std::string Connection::frame(long long id, const std::string& method, const json& params,
                              const std::string& session) {
    if (tracing()) std::fprintf(stderr, "%9.1f -> %lld %s %s\n", trace_ms(), id, method.c_str(), session.c_str());
    json message = {{"id", id}, {"method", method}, {"params", params.is_null() ? json::object() : params}};
    if (!session.empty()) message["sessionId"] = session;
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

json Connection::call(const std::string& method, const json& params, const std::string& session,
                      Deadline deadline) {
    long long id;
    {
        std::lock_guard lock(mutex_);
        if (closed_) throw ClosedError("browser has closed");
        id = next_id_++;
        replies_[id].session = session;
    }
    try {
        transport_->send(frame(id, method, params, session));
    } catch (const std::exception&) {
        std::lock_guard lock(mutex_);
        replies_.erase(id);
        throw ClosedError("browser has closed");
    }
    std::unique_lock lock(mutex_);
    // However the wait ends (a task that throws included), the slot goes.
    struct Forget {
        std::map<long long, Reply>& replies;
        long long id;
        ~Forget() { replies.erase(id); }
    } forget{replies_, id};
    for (;;) {
        Reply& reply = replies_.at(id);
        if (reply.done) {
            if (!reply.error.empty()) throw ProtocolError(method + ": " + reply.error);
            return std::move(reply.result);
        }
        if (!tasks_.empty()) {
            run_tasks(lock);
            continue;
        }
        if (closed_) throw ClosedError("browser has closed");
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && Clock::now() >= deadline &&
            !replies_.at(id).done)
            throw CallTimeout(method + " got no answer in time");
    }
}

void Connection::send(const std::string& method, const json& params, const std::string& session) {
    long long id;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        id = next_id_++;
    }
    try {
        transport_->send(frame(id, method, params, session));
    } catch (const std::exception&) {
        // The reader sees the same end of the pipe and closes the connection.
    }
}

void Connection::subscribe(const std::string& session, EventHandler handler) {
    std::lock_guard lock(handlers_mutex_);
    handlers_[session] = std::move(handler);
}

void Connection::unsubscribe(const std::string& session) {
    std::lock_guard lock(handlers_mutex_);
    handlers_.erase(session);
}

void Connection::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

void Connection::run_tasks(std::unique_lock<std::mutex>& lock) {
    while (!tasks_.empty()) {
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            lock.lock();
            throw;
        }
        lock.lock();
    }
}

bool Connection::wait(Deadline deadline, const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (done && done()) return true;
        if (!tasks_.empty()) {
            run_tasks(lock);
            continue;
        }
        if (closed_) return false;
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && Clock::now() >= deadline) {
            if (!tasks_.empty()) continue;
            return done && done();
        }
    }
}

bool Connection::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void Connection::close_sending() { transport_->close_sending(); }

void Connection::join_reader() {
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}

void Connection::read_messages() {
    while (auto message = transport_->receive()) dispatch(*message);
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    // Let the owners of sessions know, on this thread like every other event.
    std::lock_guard lock(handlers_mutex_);
    for (auto& [session, handler] : handlers_) handler("Tavro.connectionClosed", json::object());
}

void Connection::dispatch(const std::string& text) {
    json message = json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return;
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        if (tracing()) std::fprintf(stderr, "%9.1f <- %lld%s\n", trace_ms(), id->get<long long>(), message.contains("error") ? " error" : "");
        {
            std::lock_guard lock(mutex_);
            auto it = replies_.find(id->get<long long>());
            if (it == replies_.end()) return;  // a reply nobody waits for (send, or a timed-out call)
            it->second.done = true;
            if (auto error = message.find("error"); error != message.end()) {
                std::string text = error->value("message", std::string("unknown error"));
                if (auto data = error->find("data"); data != error->end() && data->is_string())
                    text += " (" + data->get<std::string>() + ")";
                it->second.error = text.empty() ? "unknown error" : text;
            } else {
                it->second.result = message.value("result", json::object());
            }
        }
        changed_.notify_all();
        return;
    }
    std::string method = message.value("method", std::string());
    if (method.empty()) return;
    std::string session = message.value("sessionId", std::string());
    if (tracing()) std::fprintf(stderr, "%9.1f <- %s %s\n", trace_ms(), method.c_str(), session.c_str());
    json params = message.value("params", json::object());
    {
        std::lock_guard lock(handlers_mutex_);
        auto it = handlers_.find(session);
        if (it != handlers_.end()) it->second(method, params);
    }
    // A session that has gone answers nothing more (a hung page that is closed never
    // does): its calls fail now, after its owner has heard why it went.
    if (method == "Target.detachedFromTarget") fail_calls_of(params.value("sessionId", std::string()));
}

void Connection::fail_calls_of(const std::string& session) {
    if (session.empty()) return;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, reply] : replies_)
            if (reply.session == session && !reply.done) {
                reply.done = true;
                reply.error = "the target has gone (its session was detached)";
            }
    }
    changed_.notify_all();
}

}  // namespace browser::detail
