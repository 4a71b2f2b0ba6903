#include "entry_operations.h"

using browser::Role;

namespace {

browser::Locator input_named(const browser::Frame& frame, const std::string& name) {
    return frame.locator("input[name=\"" + name + "\"]");
}

// Some devices open the list with rows still ticked from earlier in the session, and
// modify and delete act on every ticked row: untick each ticked box of the list that is
// not in the named row. Each untick is verified, so the list can only lose ticks; the
// bound guards against a page that ticks rows again by itself.
void untick_other_rows(const browser::Locator& name, const std::string& entry_name) {
    const browser::Locator ticked = name.closest("table").locator("input[type=\"checkbox\"]:checked");
    int kept = 0;  // ticked boxes in front that belong to the named row
    int now = ticked.count();
    for (int round = 0, bound = 2 * now; now > kept && round < bound; ++round, now = ticked.count()) {
        const browser::Locator box = ticked.nth(kept);
        if (box.closest("tr").get_by_text(entry_name, /*exact=*/true).count() > 0)
            ++kept;
        else
            box.uncheck();
    }
}

}  // namespace

void add_entry(const browser::Frame& work, const RunValues& values, const LogCallback& log, VisitSteps& steps) {
    steps.begin("사용자 추가 열기");
    work.get_by_role(Role::link, "사용자 추가").click();
    steps.begin("폴더 수신처 선택");
    work.locator("#form_STEP").get_by_text("폴더 수신처").click();
    work.get_by_role(Role::button, "다음으로 이동").click();
    steps.begin("주소록 이름 입력");
    input_named(work, "entryNameIn").fill(values.entry_name);
    work.get_by_role(Role::button, "다음으로 이동").click();
    steps.begin("프로토콜 선택");
    work.locator("#form_FOLDER").get_by_text("프로토콜").click();
    work.get_by_role(Role::radio, "FTP").check();
    steps.begin("FTP 설정 입력");
    input_named(work, "folderPortNoIn").fill(values.ftp_port);
    input_named(work, "folderServerNameIn").fill(values.ftp_server);
    input_named(work, "folderAuthUserNameIn").fill(values.ftp_user);
    input_named(work, "wk_folderPasswordIn").fill(values.ftp_password);
    input_named(work, "wk_folderPasswordConfirmIn").fill(values.ftp_password);
    steps.begin("다음 화면으로 이동");
    work.get_by_role(Role::button, "다음으로 이동").click();
    steps.begin("확인");
    work.get_by_role(Role::button, "확인").click();
    log("추가 완료");
}

void select_entry(const browser::Frame& work, const std::string& entry_name, const LogCallback& log,
                  VisitSteps& steps) {
    steps.begin("주소록 이름순 정렬");
    work.get_by_role(Role::rowheader, "이름").click();
    steps.begin("주소록 항목 찾기", VisitSteps::Meaning::entry_found);
    const browser::Locator name = work.get_by_text(entry_name, /*exact=*/true);
    name.click();
    steps.begin("주소록 항목 선택");
    // Not the first row whose text merely contains the name: an earlier "(구) 스캔PC"
    // would then be changed or deleted in place of "스캔PC".
    const browser::Locator row = name.closest("tr");
    const browser::Locator images = row.locator("img");
    if (images.count() > 0) images.first().click();
    row.get_by_role(Role::checkbox).check();
    untick_other_rows(name, entry_name);
    log("주소록 선택: " + entry_name);
}
