#include <gtest/gtest.h>

#include <atomic>

#include <asio.hpp>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "shell/loopback_socket.h"
#include "shell/single_instance.h"
#include "testing/eventually.h"
#include "testing/time_scale.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::eventually;
using testing_support::scaled;

// A port of 127.0.0.1 that is bound but not listening: connections to it are refused,
// and nobody else can be given it while this object lives.
class RefusingPort {
public:
    RefusingPort() {
        socket.open(asio::ip::tcp::v4());
        socket.bind({asio::ip::address_v4::loopback(), 0});
    }
    std::uint16_t port() const { return socket.local_endpoint().port(); }

private:
    asio::io_context io;
    asio::ip::tcp::socket socket{io};
};

// A lock name no other test run (and no real Tavro) uses.
std::string private_lock_name(const char* what) {
    return std::string("Local\\TavroTest_") + what + "_" + std::to_string(Clock::now().time_since_epoch().count());
}

TEST(SingleInstance, SecondClaimOfTheLockSendsShowToTheFirstInstancesListener) {
    LoopbackListener listener(0, 2);
    InstanceChannel channel{private_lock_name("signal"), listener.port()};

    EXPECT_FALSE(signal_running_instance(channel)) << "the first claim makes this the first instance";

    auto second = std::async(std::launch::async, [&] { return signal_running_instance(channel); });
    auto connection = listener.accept_for(scaled(2s));
    ASSERT_TRUE(connection.has_value());
    EXPECT_EQ("show", connection->receive_once(32, scaled(1s)));
    EXPECT_TRUE(second.get());
}

TEST(SingleInstance, SecondInstanceEndsWithinAboutASecondWhenNobodyListens) {
    RefusingPort nobody_listens;
    InstanceChannel channel{private_lock_name("nobody"), nobody_listens.port()};
    ASSERT_FALSE(signal_running_instance(channel));

    auto started = Clock::now();
    EXPECT_TRUE(signal_running_instance(channel));
    EXPECT_LT(Clock::now() - started, scaled(1500ms));
}

TEST(LoopbackListener, CloseFromAnotherThreadEndsAWaitingAcceptAndFreesThePortAtOnce) {
    auto listener = std::make_shared<LoopbackListener>(0, 2);
    std::uint16_t port = listener->port();
    std::atomic<bool> accepting{false};
    auto waiting = std::async(std::launch::async, [listener, &accepting] {
        auto started = Clock::now();
        try {
            accepting = true;
            listener->accept_for(60s);
        } catch (const SocketError&) {
            return Clock::now() - started;
        }
        return Clock::duration::max();
    });
    // Closed once the other thread is on its way into the accept (a close just before it
    // must end the accept at once too).
    ASSERT_TRUE(eventually([&] { return accepting.load(); }, 10s, "the accept begins"));
    listener->close();
    EXPECT_TRUE(listener->is_closed());
    EXPECT_LT(waiting.get(), 30s) << "the accept must end with an error at the close, not at its own limit";
    EXPECT_NO_THROW(LoopbackListener(port, 2)) << "the port must be free once close returns";
    EXPECT_THROW(listener->accept_for(10ms), SocketError);
}

TEST(LoopbackListener, TakenPortIsAnErrorNamingThePort) {
    LoopbackListener first(0, 2);
    try {
        LoopbackListener second(first.port(), 2);
        FAIL() << "a second listener on the same port must not start";
    } catch (const SocketError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("127.0.0.1:" + std::to_string(first.port())))
            << e.what();
    }
}

TEST(LoopbackListener, AcceptWaitsAtMostItsLimitAndReceiveTakesWhatTheClientSent) {
    LoopbackListener listener(0, 2);
    auto started = Clock::now();
    EXPECT_FALSE(listener.accept_for(200ms).has_value());
    auto waited = Clock::now() - started;
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, scaled(1s));

    struct Case {
        std::string sent;
        std::string received;
    };
    const Case cases[] = {
        {"show", "show"},
        {"", ""},  // connected and closed without a byte
        {std::string(40, 'x'), std::string(32, 'x')},
    };
    for (const auto& c : cases) {
        send_to_loopback(listener.port(), c.sent, scaled(1s));
        auto connection = listener.accept_for(scaled(1s));
        ASSERT_TRUE(connection.has_value());
        EXPECT_EQ(c.received, connection->receive_once(32, scaled(1s)));
    }
}

TEST(LoopbackClient, RefusedConnectionIsAnError) {
    RefusingPort nobody_listens;
    EXPECT_THROW(send_to_loopback(nobody_listens.port(), "show", 1s), SocketError);
}

}  // namespace
