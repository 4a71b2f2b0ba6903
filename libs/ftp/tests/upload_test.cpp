// One upload's end without a server: the free "name (n).ext" found through a stand-in
// folder that counts what it is asked, and what is kept of a failed upload.
#include <gtest/gtest.h>

#include <set>

#include "ftp_test_client.h"
#include "upload.h"

namespace {

class CountingFolder : public ftp::NameSpace {
public:
    explicit CountingFolder(std::string folder_key) : folder_key(std::move(folder_key)) {}
    bool move(const std::string&, const std::string& to) override {
        ++moves;
        return names.insert(to).second;
    }
    bool taken(const std::string& name) const override {
        ++looks;
        return names.count(name) != 0;
    }
    std::string key() const override { return folder_key; }

    std::set<std::string> names;
    int moves = 0;
    mutable int looks = 0;

private:
    std::string folder_key;
};

TEST(FreeName, OneStepWhenRememberedAndAFewLooksWhenNotAtAnyCountOfTakenNames) {
    CountingFolder folder("thousands");
    folder.names = {"scan.pdf", "scan (7) x.pdf", "scan (0).pdf", "other (9).pdf"};
    for (unsigned n = 1; n <= 3000; ++n) folder.names.insert(ftp::numbered_name("scan.pdf", n));
    ftp::NameNumbers numbers;
    for (unsigned expected : {3001u, 3002u, 3003u}) {
        folder.moves = folder.looks = 0;
        std::string taken;
        ASSERT_TRUE(ftp::move_to_free_name(folder, numbers, ".tmp", "scan.pdf", taken));
        EXPECT_EQ("scan (" + std::to_string(expected) + ").pdf", taken);
        EXPECT_LE(folder.moves, 2) << taken;
        EXPECT_LE(folder.looks, expected == 3001u ? 30 : 1) << taken;
    }
    // A number taken behind the memory's back costs a try and a few looks.
    folder.names.insert("scan (3004).pdf");
    folder.moves = folder.looks = 0;
    std::string taken;
    ASSERT_TRUE(ftp::move_to_free_name(folder, numbers, ".tmp", "scan.pdf", taken));
    EXPECT_EQ("scan (3005).pdf", taken);
    EXPECT_LE(folder.moves, 2);
    EXPECT_LE(folder.looks, 4);
}

TEST(FreeName, NumbersOfShortenedNamesAreRecognised) {
    // A name so long that its numbered forms are shortened, by one more byte from (10) on.
    const std::string wanted = std::string(250, 'x') + ".pdf";
    CountingFolder folder("long");
    folder.names.insert(wanted);
    for (unsigned n = 1; n <= 12; ++n) folder.names.insert(ftp::numbered_name(wanted, n));
    ftp::NameNumbers numbers;
    std::string taken;
    ASSERT_TRUE(ftp::move_to_free_name(folder, numbers, ".tmp", wanted, taken));
    EXPECT_EQ(std::string(246, 'x') + " (13).pdf", taken);
    EXPECT_LE(folder.moves, 2);
}

TEST(FreeName, WhenTheNumbersRunOutTheArrivalTimeMakesTheNameUnique) {
    CountingFolder folder("poisoned");
    folder.names.insert("SCAN0001.pdf");
    for (unsigned n = 1; n <= 9999; ++n) folder.names.insert(ftp::numbered_name("SCAN0001.pdf", n));
    ftp::NameNumbers numbers;
    const auto arrival = std::chrono::system_clock::now();
    const std::string stamp = ftp::arrival_stamp(arrival);
    ASSERT_EQ(19u, stamp.size()) << stamp;  // 20270103-103012-417
    for (const std::string& expected : {"SCAN0001 (" + stamp + ").pdf", "SCAN0001 (" + stamp + "-2).pdf"}) {
        std::string taken;
        ASSERT_TRUE(ftp::move_to_free_name(folder, numbers, ".tmp", "SCAN0001.pdf", taken, true, arrival));
        EXPECT_EQ(expected, taken);
    }
    // Without numbers (a peer that took too many of them) at once.
    std::string taken;
    ASSERT_TRUE(ftp::move_to_free_name(folder, numbers, ".tmp", "other.pdf", taken, false, arrival));
    EXPECT_EQ("other.pdf", taken);
    ASSERT_TRUE(ftp::move_to_free_name(folder, numbers, ".tmp", "other.pdf", taken, false, arrival));
    EXPECT_EQ("other (" + stamp + ").pdf", taken);
}

TEST(NameNumbers, TheOldestAreForgottenOneByOneNotAllAtOnce) {
    ftp::NameNumbers numbers(4096);
    for (unsigned i = 0; i < 5000; ++i) numbers.remember("folder\nname" + std::to_string(i), i + 2);
    EXPECT_EQ(0u, numbers.next("folder\nname0"));
    EXPECT_EQ(0u, numbers.next("folder\nname903"));
    EXPECT_EQ(906u, numbers.next("folder\nname904"));
    EXPECT_EQ(5001u, numbers.next("folder\nname4999"));
}

// A write that fails (a full disk) may have written nothing of what the transfer counted.
TEST(Upload, AFailedUploadIsKeptOnlyWithTheBytesTheFileReallyHolds) {
    ftp_test::TempFolder temp;
    asio::io_context io;
    for (bool written : {false, true}) {
        std::vector<ftp::UploadReport> reports;
        auto upload = std::make_shared<ftp::Upload>(
            io.get_executor(), temp.path(), "/scan.pdf",
            ftp::UploadHooks{[&reports](const ftp::UploadReport& r) { reports.push_back(r); }, {}, {}});
        {
            ftp::File file = upload->take_file();
            if (written) file.write_all("half", 4);
        }
        upload->finish(ftp::UploadEnd::LOCAL_ERROR, 256 * 1024, "disk full");
        io.run();
        io.restart();
        ASSERT_EQ(1u, reports.size());
        EXPECT_EQ(written ? 4u : 0u, reports[0].bytes);
        EXPECT_EQ(written ? "scan.pdf.partial 4\n" : "", ftp_test::snapshot(temp.path()));
        std::filesystem::remove(temp.path() / "scan.pdf.partial");
    }
}

}  // namespace
