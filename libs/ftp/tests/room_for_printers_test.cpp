// When peers hold every connection slot: a printer still gets in, and its scan job is
// never cut between two files.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server_fixture.h"
#include "testing/eventually.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp::Right;
using ftp_test::Client;
using ftp_test::read_file;
using testing_support::eventually;
using testing_support::scaled;

const ftp::Rights RECEIVING = Right::CHANGE_DIRECTORY | Right::LIST | Right::STORE;

class RoomForPrinters : public ftp_test::ServerFixture {
protected:
    // Logged-in sessions from 127.0.0.1, .2, .3, ... (three each), holding slots.
    std::vector<std::unique_ptr<Client>> hold_slots(int count) {
        std::vector<std::unique_ptr<Client>> held;
        for (int i = 0; i < count; ++i) {
            held.push_back(std::make_unique<Client>(port(), "127.0.0." + std::to_string(1 + i / 3)));
            held.back()->login();
        }
        return held;
    }

    // A connection that only waits for its greeting (made at once: the system accepts it).
    asio::ip::tcp::socket connect_from(const std::string& address) {
        asio::ip::tcp::socket socket(io);
        socket.open(asio::ip::tcp::v4());
        socket.bind({asio::ip::make_address(address), 0});
        socket.connect({asio::ip::make_address("127.0.0.1"), port()});
        return socket;
    }

    asio::io_context io;
};

// Uploads that each move 20 bytes a second: above every stall limit, far below a scan.
class Tricklers {
public:
    Tricklers(std::uint16_t port, int count) {
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<Client>(port, "127.0.0." + std::to_string(1 + i / 3));
            client->login();
            auto data = client->open_passive();
            if (client->command("STOR trickle" + std::to_string(i) + ".pdf").code != 150) throw std::runtime_error("no 150");
            sessions.push_back({std::move(client), std::move(data)});
        }
        writer = std::thread([this] {
            while (!stop) {
                for (auto& s : sessions) {
                    std::error_code ignored;
                    asio::write(s.data, asio::buffer("xxxx", 4), ignored);
                }
                std::this_thread::sleep_for(200ms);
            }
        });
    }
    ~Tricklers() {
        stop = true;
        writer.join();
    }
    struct Trickle {
        std::unique_ptr<Client> client;
        asio::ip::tcp::socket data;
    };
    std::vector<Trickle> sessions;

private:
    std::atomic<bool> stop{false};
    std::thread writer;
};

TEST_F(RoomForPrinters, APrinterFromAFifthAddressIsGreetedWhileTenTricklesHoldEverySlot) {
    ftp_test::UploadReports reports;
    ftp::Options options;
    options.on_upload = reports.callback();
    start(RECEIVING, options);
    Tricklers tricklers(port(), 10);  // 3 + 3 + 3 + 1 from four addresses

    const auto asked = std::chrono::steady_clock::now();
    Client printer(port(), "127.0.0.5", scaled(100s));
    const auto waited = std::chrono::steady_clock::now() - asked;
    ASSERT_EQ(220, printer.greeting().code) << printer.greeting().text;
    EXPECT_LT(waited, scaled(15s));
    printer.login();
    EXPECT_EQ(226, printer.upload("STOR scan.pdf", "%PDF-1.4 scan").code);
    EXPECT_EQ("%PDF-1.4 scan", read_file(home / "scan.pdf"));

    // The one that gave way ended as a stalled upload does, with what it had sent kept.
    int ended = 0;
    for (const auto& report : reports.all()) {
        if (report.end != ftp::UploadEnd::TIMED_OUT) continue;
        ++ended;
        EXPECT_TRUE(report.path.ends_with(".pdf.partial")) << report.path;
        EXPECT_TRUE(fs::exists(home / report.path)) << report.path;
    }
    EXPECT_EQ(1, ended);
    stop();  // before `reports` goes
}

TEST_F(RoomForPrinters, AThreeFileScanJobStaysWholeWhileNewcomersArriveEveryFifthOfASecond) {
    ftp::Options options;
    options.fresh_session_grace = 1s;
    start(RECEIVING, options);
    Client printer(port(), "127.0.0.9");
    printer.login();
    auto idle = hold_slots(9);
    std::this_thread::sleep_for(options.fresh_session_grace);

    std::atomic<bool> stop{false};
    std::vector<asio::ip::tcp::socket> newcomers;
    std::thread arrivals([&] {
        for (int i = 1; !stop && i < 250; ++i) {
            newcomers.push_back(connect_from("127.0.1." + std::to_string(i)));
            std::this_thread::sleep_for(200ms);
        }
    });
    std::vector<int> codes;
    std::string broken;
    try {
        for (const char* name : {"scan1.pdf", "scan2.pdf", "scan3.pdf"}) {
            codes.push_back(printer.upload(std::string("STOR ") + name, std::string("%PDF-1.4 ") + name).code);
            std::this_thread::sleep_for(2s);  // the device turns the next page
        }
        codes.push_back(printer.command("NOOP").code);  // the session is still open
    } catch (const std::exception& e) {
        broken = e.what();
    }
    stop = true;
    arrivals.join();
    EXPECT_EQ((std::vector<int>{226, 226, 226, 200}), codes) << broken;
    for (const char* name : {"scan1.pdf", "scan2.pdf", "scan3.pdf"}) {
        EXPECT_EQ(std::string("%PDF-1.4 ") + name, read_file(home / name));
    }
    // Room was made meanwhile, from the idle ones.
    EXPECT_EQ(421, idle[0]->read_reply().code);
}

TEST_F(RoomForPrinters, AnAddressThatHadASessionClosedForItHasNoOtherClosedForAMinute) {
    ftp::Options options;
    options.fresh_session_grace = 0ms;
    start(RECEIVING, options);
    auto idle = hold_slots(10);
    {
        Client first(port(), "127.0.2.1", scaled(10s));
        ASSERT_EQ(220, first.greeting().code);
        first.command("QUIT");
    }
    // Every slot taken again, the address holding none.
    idle.push_back(std::make_unique<Client>(port(), "127.0.3.1"));
    idle.back()->login();
    auto second = connect_from("127.0.2.1");
    std::this_thread::sleep_for(scaled(2s));
    int closed = 0;
    for (auto& client : idle) {
        client->timeout = 200ms;
        try {
            if (client->command("NOOP").code != 200) ++closed;
        } catch (const std::exception&) {
            ++closed;
        }
    }
    EXPECT_EQ(1, closed) << "only the first newcomer of the address had a session closed";
}

TEST_F(RoomForPrinters, AKnownPrinterTakesTheSlotOfAnUnknownSessionAndKeepsItsOwn) {
    ftp::Options options;
    options.fresh_session_grace = 0ms;
    options.is_known_peer = [](const asio::ip::address& peer) { return peer.to_string() == "127.0.0.9"; };
    start(RECEIVING, options);
    auto others = hold_slots(10);

    Client printer(port(), "127.0.0.9", scaled(5s));
    ASSERT_EQ(220, printer.greeting().code) << printer.greeting().text;
    printer.login();
    EXPECT_EQ(226, printer.upload("STOR scan.pdf", "%PDF-1.4 scan").code);
    // The others are busier than the printer now; an unknown newcomer still does not
    // have the printer's session closed.
    std::this_thread::sleep_for(100ms);
    for (auto& other : others) {
        other->timeout = 500ms;
        try {
            other->command("CWD /");
        } catch (const std::exception&) {
        }
    }
    Client newcomer(port(), "127.0.0.10", scaled(10s));
    EXPECT_EQ(220, newcomer.greeting().code);
    EXPECT_EQ(200, printer.command("NOOP").code);
}

}  // namespace
