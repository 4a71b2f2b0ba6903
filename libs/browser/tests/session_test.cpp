// The session layer over a replayed transport: what a real browser rarely shows on cue.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "connection.h"
#include "testing/eventually.h"
#include "transport.h"

using namespace browser::detail;
using namespace std::chrono_literals;

namespace {

// Plays the browser: every message we send goes to a responder that may queue answers
// and events; close() ends the stream as a browser that exits does.
class ReplayTransport final : public Transport {
public:
    using Responder = std::function<void(const json& sent, ReplayTransport& self)>;
    explicit ReplayTransport(Responder responder) : responder_(std::move(responder)) {}

    void send(const std::string& message) override {
        {
            std::lock_guard lock(mutex_);
            if (closed_) throw std::runtime_error("closed");
            sent_.push_back(message);
        }
        responder_(json::parse(message), *this);
    }
    std::optional<std::string> receive() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return closed_ || !incoming_.empty(); });
        if (incoming_.empty()) return std::nullopt;
        std::string m = incoming_.front();
        incoming_.pop_front();
        return m;
    }
    void close_sending() override { close(); }

    void deliver(const json& message) {
        std::lock_guard lock(mutex_);
        incoming_.push_back(message.dump());
        changed_.notify_all();
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    Responder responder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> incoming_;
    std::vector<std::string> sent_;
    bool closed_ = false;
};

Deadline in(std::chrono::milliseconds d) { return Clock::now() + testing_support::scaled(d); }

}  // namespace

TEST(Session, RepliesFindTheirCallsAndEventsTheirSession) {
    // The browser answers the second call before the first, with events of two sessions in between.
    ReplayTransport* transport = nullptr;
    std::atomic<long long> first_id{0};
    auto replay = std::make_unique<ReplayTransport>([&](const json& sent, ReplayTransport& self) {
        if (sent["method"] == "First") {
            first_id = sent["id"].get<long long>();
            return;
        }
        self.deliver({{"method", "Page.one"}, {"sessionId", "S1"}, {"params", {{"n", 1}}}});
        self.deliver({{"method", "Page.two"}, {"sessionId", "S2"}, {"params", {{"n", 2}}}});
        self.deliver({{"id", sent["id"]}, {"result", {{"which", "second"}}}});
        self.deliver({{"id", first_id.load()}, {"result", {{"which", "first"}}}});
    });
    transport = replay.get();
    std::vector<std::string> s1_events;
    Connection connection(std::move(replay));
    connection.subscribe("S1", [&](const std::string& method, const json&) { s1_events.push_back(method); });

    std::thread first([&] { EXPECT_EQ("first", connection.call("First", {}, "S1", in(2s))["which"]); });
    EXPECT_TRUE(testing_support::eventually([&] { return first_id != 0; }, 2s, "the first call is sent", 1ms));
    EXPECT_EQ("second", connection.call("Second", {}, "", in(2s))["which"]);
    first.join();
    EXPECT_EQ(std::vector<std::string>{"Page.one"}, s1_events);
    EXPECT_EQ("S1", json::parse(transport->sent().front())["sessionId"]);
}

TEST(Session, ErrorsNameTheMethodButNeverTheParameters) {
    Connection connection(std::make_unique<ReplayTransport>([](const json& sent, ReplayTransport& self) {
        self.deliver({{"id", sent["id"]}, {"error", {{"code", -32000}, {"message", "Cannot find context"}}}});
    }));
    try {
        connection.call("Runtime.callFunctionOn", {{"text", "hunter2-secret"}}, "S", in(2s));
        FAIL() << "no error";
    } catch (const ProtocolError& e) {
        EXPECT_STREQ("Runtime.callFunctionOn: Cannot find context", e.what());
    }
}

TEST(Session, ClosingFailsThePendingCallAtOnceAndEveryLaterOne) {
    ReplayTransport* transport = nullptr;
    std::atomic<bool> sent{false};
    auto replay = std::make_unique<ReplayTransport>([&](const json&, ReplayTransport&) { sent = true; });
    transport = replay.get();
    Connection connection(std::move(replay));
    // Closed once the call is on its way: it is pending, not yet to be sent.
    std::thread closer([&] {
        testing_support::poll_until([&] { return sent.load(); }, 10s);
        transport->close();
    });
    auto start = Clock::now();
    EXPECT_THROW(connection.call("Never.answered", {}, "", in(20s)), ClosedError);
    EXPECT_LT(Clock::now() - start, 10s) << "well before the call's own limit";
    closer.join();
    EXPECT_THROW(connection.call("Later", {}, "", in(20s)), ClosedError);
    EXPECT_TRUE(connection.closed());
}

TEST(Session, UnansweredCallEndsAtItsDeadline) {
    Connection connection(std::make_unique<ReplayTransport>([](const json&, ReplayTransport&) {}));
    auto start = Clock::now();
    EXPECT_THROW(connection.call("Slow", {}, "", Clock::now() + 200ms), CallTimeout);
    EXPECT_GE(Clock::now() - start, 200ms);
}

TEST(Session, TaskFromAnEventRunsOnTheWaitingThreadAndMayCallAgain) {
    // Like a dialog: the click's answer comes only after the handler's own call is answered.
    json click;
    auto replay = std::make_unique<ReplayTransport>([&](const json& sent, ReplayTransport& self) {
        if (sent["method"] == "Click") {
            click = sent;
            self.deliver({{"method", "Dialog.opening"}, {"sessionId", "P"}, {"params", json::object()}});
        } else if (sent["method"] == "Dialog.accept") {
            self.deliver({{"id", sent["id"]}, {"result", json::object()}});
            self.deliver({{"id", click["id"]}, {"result", {{"clicked", true}}}});
        }
    });
    Connection connection(std::move(replay));
    std::thread::id handler_thread;
    bool accepted = false;
    connection.subscribe("P", [&](const std::string&, const json&) {
        connection.post([&] {
            handler_thread = std::this_thread::get_id();
            connection.call("Dialog.accept", {}, "P", in(2s));
            accepted = true;
        });
    });
    EXPECT_TRUE(connection.call("Click", {}, "P", in(2s))["clicked"]);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(std::this_thread::get_id(), handler_thread);
}

TEST(Framing, MessagesSplitAtNulWhereverTheChunksEnd) {
    MessageSplitter splitter;
    std::vector<std::string> got;
    const std::string stream = std::string("{\"a\":1}") + '\0' + "{\"b\":\"이름\"}" + '\0' + '\0' + "{\"c\"";
    for (char c : stream) {  // one byte at a time: every boundary is a chunk boundary
        splitter.append(&c, 1);
        while (auto m = splitter.next()) got.push_back(*m);
    }
    EXPECT_EQ((std::vector<std::string>{"{\"a\":1}", "{\"b\":\"이름\"}", ""}), got);
    splitter.append("}\0", 2);
    EXPECT_EQ("{\"c\"}", splitter.next().value_or("none"));
}
