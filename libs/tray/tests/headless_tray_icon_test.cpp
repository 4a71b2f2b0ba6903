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

}  // namespace
