#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tray/tray_icon.h"

namespace {

// The stand-in keeps the real icon's contract: a chosen item only posts its action.
TEST(HeadlessTrayIcon, ChoosingAnItemPostsItsActionAndStoppingEndsTheMenu) {
    std::vector<tray::Action> posted;
    std::vector<std::string> ran;
    tray::HeadlessTrayIcon icon({"Test", "Test", {},
                                 {{"열기", [&] { ran.push_back("열기"); }}, {"끝", [&] { ran.push_back("끝"); }}},
                                 [&](tray::Action action) { posted.push_back(std::move(action)); }});

    EXPECT_EQ((std::vector<std::string>{"열기", "끝"}), icon.menu_texts());
    icon.choose("끝");
    ASSERT_EQ(1u, posted.size());
    EXPECT_TRUE(ran.empty());
    posted[0]();
    EXPECT_EQ(std::vector<std::string>{"끝"}, ran);

    EXPECT_THROW(icon.choose("없음"), std::out_of_range);
    icon.stop();
    EXPECT_TRUE(icon.stopped());
    EXPECT_THROW(icon.choose("열기"), std::out_of_range);
}

// A test plays a tray host coming and going; only real changes are posted, none after the stop.
TEST(HeadlessTrayIcon, UsableChangesArePostedAndTheStopEndsThem) {
    std::vector<tray::Action> posted;
    std::vector<bool> seen;
    tray::HeadlessTrayIcon icon({"Test", "Test", {}, {}, [&](tray::Action action) { posted.push_back(std::move(action)); },
                                 [&](bool usable) { seen.push_back(usable); }});
    EXPECT_TRUE(icon.usable());
    for (bool usable : {true, false, false, true}) icon.set_usable(usable);
    for (auto& call : posted) call();
    EXPECT_EQ((std::vector<bool>{false, true}), seen);

    posted.clear();
    icon.stop();
    icon.set_usable(false);
    EXPECT_FALSE(icon.usable());
    EXPECT_TRUE(posted.empty());
}

}  // namespace
