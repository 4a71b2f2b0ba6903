#pragma once
// The session layer: numbered calls and their replies, events by session, and a queue of
// tasks that run on whichever thread is waiting in a call (so that a dialog handler can
// make calls of its own while the click that raised the dialog is still waiting).

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "browser/browser.h"
#include "transport.h"

namespace browser::detail {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// The browser (or the pipe to it) has gone.
class ClosedError : public Error {
public:
    using Error::Error;
};

// The browser answered the call with an error.
class ProtocolError : public Error {
public:
    using Error::Error;
};

// No answer within the call's deadline.
class CallTimeout : public Error {
public:
    using Error::Error;
};

class Connection {
public:
    // Events come on the reader thread and must not make calls; they may post tasks,
    // send, and subscribe or unsubscribe other sessions.
    using EventHandler = std::function<void(const std::string& method, const json& params)>;

    explicit Connection(std::unique_ptr<Transport> transport);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends the call and waits for its reply; runs posted tasks meanwhile. The session is
    // empty for the browser itself. Errors never quote the parameters.
    json call(const std::string& method, const json& params, const std::string& session, Deadline deadline);
    // Sends without waiting; the reply is dropped. Usable from the reader thread.
    void send(const std::string& method, const json& params, const std::string& session);

    void subscribe(const std::string& session, EventHandler handler);
    // After it returns, the handler is not running and will not run again.
    void unsubscribe(const std::string& session);

    // Queues a task for the waiting caller and wakes it.
    void post(std::function<void()> task);
    // Waits until done() holds (checked under the connection's lock), the deadline
    // passes or the connection closes; runs posted tasks meanwhile. True when done().
    bool wait(Deadline deadline, const std::function<bool()>& done);
    // Lock for state that event handlers change and waiting callers read.
    std::mutex& state_mutex() { return mutex_; }
    void notify() { changed_.notify_all(); }

    bool closed() const;
    // Stops sending; the reader ends when the browser closes its end.
    void close_sending();
    // Waits for the reader thread to end (after the browser has gone).
    void join_reader();

private:
    struct Reply {
        std::string session;  // the session the call went to
        bool done = false;
        json result;
        std::string error;
    };

    void read_messages();
    void dispatch(const std::string& text);
    void fail_calls_of(const std::string& session);
    void run_tasks(std::unique_lock<std::mutex>& lock);
    std::string frame(long long id, const std::string& method, const json& params, const std::string& session);

    std::unique_ptr<Transport> transport_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<long long, Reply> replies_;
    std::deque<std::function<void()>> tasks_;
    long long next_id_ = 1;
    bool closed_ = false;

    // Held while a handler runs, see unsubscribe; recursive so that a handler may
    // subscribe to a session that has just been attached.
    std::recursive_mutex handlers_mutex_;
    std::map<std::string, EventHandler> handlers_;

    std::thread reader_;
};

}  // namespace browser::detail
