// The driver on the simulated device's own pages: frameset, login on the top-level page,
// the work frame's documents, the address book's row header, rows, icons, checkboxes and
// its delete confirmation.

#include <gtest/gtest.h>

#include "simulated_device.h"
#include "test_site.h"

using namespace browser_test;
using browser::Role;

namespace {

void log_in(browser::Page& page, const SimulatedDevice& device, const std::string& password) {
    page.navigate(device.url());
    page.get_by_title("머리글 영역").content_frame().get_by_role(Role::link, "로그인").click();
    page.locator("input[name=\"userid_work\"]").fill("admin");
    page.locator("input[name=\"password_work\"]").fill(password);
    page.get_by_role(Role::button, "로그인").click();
}

browser::Frame work_frame(const browser::Page& page) { return page.locator("frame[name=\"work\"]").content_frame(); }

}  // namespace

TEST(DevicePages, DeleteOneEntryThroughTheAddressBook) {
    SimulatedDevice device({{"device", {{"admin_password", "device-pw"}}},
                            {"entries", {{{"name", "복사실 PC"}, {"images", 1}}, {{"name", "스캔PC"}, {"images", 2}}}}});
    Session s;
    log_in(s.page, device, "device-pw");
    work_frame(s.page).get_by_role(Role::link, "장치 관리").click();
    work_frame(s.page).get_by_role(Role::link, "주소록").click();

    auto work = work_frame(s.page);
    work.get_by_role(Role::rowheader, "이름").click();  // sorts: every row is replaced
    work.get_by_text("스캔PC", true).click();
    auto row = work.locator("tr").filter_has_text("스캔PC").first();
    ASSERT_EQ(2, row.locator("img").count());
    row.locator("img").first().click();
    row.get_by_role(Role::checkbox).check();

    std::string confirmation;
    s.page.once_dialog([&](browser::Dialog& dialog) {
        confirmation = dialog.message();
        dialog.accept();
    });
    work_frame(s.page).get_by_role(Role::listitem).filter_has_text("삭제").click();
    work_frame(s.page).get_by_text("1개 항목").wait_for_visible();

    EXPECT_EQ("선택한 1개 항목을 삭제하시겠습니까?", confirmation);
    EXPECT_TRUE(device.entry("스캔PC").is_null());
    EXPECT_FALSE(device.entry("복사실 PC").is_null());
}

TEST(DevicePages, SlowDeviceNeedsNoPausesOnlyTheActionsOwnWaiting) {
    SimulatedDevice device({{"device", {{"admin_password", "device-pw"}, {"delay_ms", 700}}},
                            {"entries", {{{"name", "스캔PC"}, {"images", 1}}}}});
    Session s;
    log_in(s.page, device, "device-pw");
    work_frame(s.page).get_by_role(Role::link, "장치 관리").click();
    work_frame(s.page).get_by_role(Role::link, "주소록").click();
    work_frame(s.page).get_by_text("스캔PC", true).click();
    EXPECT_EQ(1, work_frame(s.page).get_by_role(Role::rowheader, "이름").count());
    s.page.get_by_title("머리글 영역").content_frame().get_by_role(Role::link, "로그아웃").click();
    s.page.get_by_title("머리글 영역").content_frame().get_by_role(Role::link, "로그인").wait_for_visible();
}
