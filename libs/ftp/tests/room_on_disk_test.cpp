// What an unknown peer may store: a daily allowance per address, and nothing once the
// receive folder's volume is nearly full.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ftp::Right;
using ftp_test::Client;

const ftp::Rights RECEIVING = Right::CHANGE_DIRECTORY | Right::LIST | Right::STORE;
constexpr std::uint64_t GIB = std::uint64_t(1) << 30;

class RoomOnDisk : public ftp_test::ServerFixture {
protected:
    // The reports of one kind of refusal or end.
    int reports_of(ftp::UploadRefusal why) {
        int n = 0;
        for (const auto& r : reports.all()) n += r.refusal == why;
        return n;
    }
    // An upload that sends its data in three parts a third of a second apart (so that
    // a running upload is asked whether it may go on); its final reply.
    int slow_upload(Client& client, const std::string& name, std::function<void()> between = {}) {
        auto data = client.open_passive();
        if (client.command("STOR " + name).code != 150) return 0;
        for (int part = 0; part < 3; ++part) {
            asio::write(data, asio::buffer(std::string(4000, 'x')));
            std::this_thread::sleep_for(350ms);
            if (part == 0 && between) between();
        }
        std::error_code ignored;
        data.close(ignored);
        return client.read_reply().code;
    }
    ftp_test::UploadReports reports;
};

TEST_F(RoomOnDisk, EachUnknownAddressStoresItsDaysFilesAndBytesAndIsToldOnce) {
    ftp::Options options;
    options.on_upload = reports.callback();
    options.daily_files_per_address = 3;
    options.daily_bytes_per_address = 10000;
    options.is_known_peer = [](const asio::ip::address& a) { return a.to_string() == "127.0.0.9"; };
    start(RECEIVING, options);

    Client unknown(port(), "127.0.0.3");
    unknown.login();
    std::vector<int> codes;
    for (int i = 0; i < 5; ++i) codes.push_back(unknown.upload("STOR scan" + std::to_string(i) + ".pdf", "%PDF").code);
    EXPECT_EQ((std::vector<int>{226, 226, 226, 452, 452}), codes);
    EXPECT_EQ(1, reports_of(ftp::UploadRefusal::DAILY_LIMIT)) << "told once a day";
    EXPECT_EQ("127.0.0.3", reports.all().back().peer);
    EXPECT_FALSE(fs::exists(home / "scan3.pdf"));

    Client other(port(), "127.0.0.4");
    other.login();
    EXPECT_EQ(226, other.upload("STOR other.pdf", "%PDF").code) << "each address has its own";
    // Bytes too: a running upload that would pass them ends, kept as ".partial".
    EXPECT_EQ(452, slow_upload(other, "big.pdf"));
    EXPECT_TRUE(fs::exists(home / "big.pdf.partial"));
    EXPECT_EQ(452, other.upload("STOR more.pdf", "%PDF").code);

    Client printer(port(), "127.0.0.9");
    printer.login();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(226, printer.upload("STOR known" + std::to_string(i) + ".pdf", "%PDF").code);
    EXPECT_EQ(226, slow_upload(printer, "known-big.pdf")) << "a known printer has no allowance";
    stop();  // before `reports` goes
}

TEST_F(RoomOnDisk, NothingIsTakenWhileTheVolumeIsNearlyFullAndItIsToldOnceUntilSpaceIsBack) {
    std::atomic<std::uint64_t> available{10 * GIB};
    ftp::Options options;
    options.on_upload = reports.callback();
    // 100 GiB: the floor is 2 GiB, the smaller of that and 5 %.
    options.disk_space = [&](const fs::path&) { return ftp::DiskSpace{100 * GIB, available.load()}; };
    start(RECEIVING, options);
    Client client(port());
    client.login();
    EXPECT_EQ(226, client.upload("STOR before.pdf", "%PDF").code);

    available = 2 * GIB - 1;
    EXPECT_EQ(452, client.upload("STOR low1.pdf", "%PDF").code);
    EXPECT_EQ(452, client.upload("STOR low2.pdf", "%PDF").code);
    EXPECT_EQ(1, reports_of(ftp::UploadRefusal::LOW_DISK)) << "told once";
    EXPECT_FALSE(fs::exists(home / "low1.pdf"));

    available = 2 * GIB;
    EXPECT_EQ(226, client.upload("STOR back.pdf", "%PDF").code);
    // Running when the floor is reached: ended as a failed upload, what came kept.
    EXPECT_EQ(452, slow_upload(client, "running.pdf", [&] { available = GIB; }));
    EXPECT_TRUE(fs::exists(home / "running.pdf.partial"));
    EXPECT_FALSE(fs::exists(home / "running.pdf"));
    EXPECT_EQ(2, reports_of(ftp::UploadRefusal::LOW_DISK)) << "told again: space had been back";
    EXPECT_EQ(ftp::UploadEnd::NO_ROOM, reports.all().back().end);
    stop();
}

}  // namespace
