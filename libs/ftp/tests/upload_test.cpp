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
    void each_name(const std::function<void(const std::string&)>& seen) const override {
        ++passes;
        for (const auto& name : names) seen(name);
    }
    std::string key() const override { return folder_key; }

    std::set<std::string> names;
    int moves = 0;
    mutable int passes = 0;

private:
    std::string folder_key;
};

TEST(FreeName, OneStepAtAnyCountOfTakenNames) {
    CountingFolder folder("thousands");
    folder.names = {"scan.pdf", "scan (7) x.pdf", "scan (0).pdf", "other (9).pdf"};
    for (unsigned n = 1; n <= 3000; ++n) {
        if (n != 7) folder.names.insert(ftp::numbered_name("scan.pdf", n));
    }
    // The first gap is taken first; after it the next numbers, each without trying the taken ones.
    for (unsigned expected : {7u, 3001u, 3002u, 3003u, 3004u}) {
        folder.moves = folder.passes = 0;
        std::string taken;
        ASSERT_TRUE(ftp::move_to_free_name(folder, ".tmp", "scan.pdf", taken));
        EXPECT_EQ("scan (" + std::to_string(expected) + ").pdf", taken);
        EXPECT_LE(folder.moves, 3) << taken;
        EXPECT_LE(folder.passes, 1) << taken;
    }
    // A number taken behind the memory's back costs one more pass, not a try per name.
    folder.names.insert("scan (3005).pdf");
    folder.moves = folder.passes = 0;
    std::string taken;
    ASSERT_TRUE(ftp::move_to_free_name(folder, ".tmp", "scan.pdf", taken));
    EXPECT_EQ("scan (3006).pdf", taken);
    EXPECT_LE(folder.moves, 3);
    EXPECT_EQ(1, folder.passes);
}

TEST(FreeName, NumbersOfShortenedNamesAreRecognised) {
    // A name so long that its numbered forms are shortened, by one more byte from (10) on.
    const std::string wanted = std::string(250, 'x') + ".pdf";
    CountingFolder folder("long");
    folder.names.insert(wanted);
    for (unsigned n = 1; n <= 12; ++n) folder.names.insert(ftp::numbered_name(wanted, n));
    std::string taken;
    ASSERT_TRUE(ftp::move_to_free_name(folder, ".tmp", wanted, taken));
    EXPECT_EQ(std::string(246, 'x') + " (13).pdf", taken);
    EXPECT_LE(folder.moves, 3);
}

// A write that fails (a full disk) may have written nothing of what the transfer counted.
TEST(Upload, AFailedUploadIsKeptOnlyWithTheBytesTheFileReallyHolds) {
    ftp_test::TempFolder temp;
    asio::io_context io;
    for (bool written : {false, true}) {
        std::vector<ftp::UploadReport> reports;
        auto upload = std::make_shared<ftp::Upload>(io.get_executor(), temp.path(), "/scan.pdf",
                                                    [&reports](const ftp::UploadReport& r) { reports.push_back(r); });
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
