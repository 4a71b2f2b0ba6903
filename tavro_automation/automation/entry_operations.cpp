#include "entry_operations.h"

#include "automation/visit_failure.h"

using browser::Role;

namespace {

void fill_named(const browser::Frame& frame, const std::string& name, const std::string& value) {
    fill_field(frame.locator("input[name=\"" + name + "\"]"), name, value);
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

void fill_field(const browser::Locator& input, const std::string& input_name, const std::string& value) {
    try {
        input.fill(value);
    } catch (const browser::ValueTooLong& e) {
        VisitFailure failure;
        failure.kind = VisitFailureKind::value_too_long;
        failure.field = input_name;
        failure.limit = e.limit();
        failure.detail = e.what();
        throw VisitStop(failure);
    }
}

int entries_named(const browser::Frame& work, const std::string& entry_name) {
    work.get_by_role(Role::link, "사용자 추가").wait_for_visible();
    return work.get_by_text(entry_name, /*exact=*/true).count();
}

void expect_taken(const SaveAnswer& answer, const RunValues& values, const std::string& step) {
    if (answer.kind == SaveAnswer::Kind::taken) return;
    VisitFailure failure;
    failure.entry_name = values.entry_name;
    failure.operation = values.operation;
    if (answer.kind == SaveAnswer::Kind::refused) {
        failure.kind = VisitFailureKind::save_refused;
        failure.device_words = answer.words;
        failure.detail = "the device answered '" + step + "' with something other than its address book";
    } else {
        failure.kind = VisitFailureKind::no_answer;
        failure.detail = "no address book and no other page or dialog after '" + step + "' within " +
                         std::to_string(browser::DEFAULT_TIMEOUT.count()) + " ms";
    }
    throw VisitStop(failure);
}

void add_entry(browser::Page& page, const browser::Frame& work, const WorkFrame& work_frame, const RunValues& values,
               const LogCallback& log, VisitSteps& steps) {
    steps.begin("사용자 추가 열기");
    const std::set<std::string> book_before = address_book_lines(page, work_frame);
    work.get_by_role(Role::link, "사용자 추가").click();
    steps.begin("폴더 수신처 선택");
    work.locator("#form_STEP").get_by_text("폴더 수신처").click();
    work.get_by_role(Role::button, "다음으로 이동").click();
    steps.begin("주소록 이름 입력");
    fill_named(work, "entryNameIn", values.entry_name);
    work.get_by_role(Role::button, "다음으로 이동").click();
    steps.begin("프로토콜 선택");
    work.locator("#form_FOLDER").get_by_text("프로토콜").click();
    work.get_by_role(Role::radio, "FTP").check();
    steps.begin("FTP 설정 입력");
    fill_named(work, "folderPortNoIn", values.ftp_port);
    fill_named(work, "folderServerNameIn", values.ftp_server);
    fill_named(work, "folderAuthUserNameIn", values.ftp_user);
    fill_named(work, "wk_folderPasswordIn", values.ftp_password);
    fill_named(work, "wk_folderPasswordConfirmIn", values.ftp_password);
    steps.begin("다음 화면으로 이동");
    work.get_by_role(Role::button, "다음으로 이동").click();
    steps.begin("확인");
    const browser::Locator confirm = work.get_by_role(Role::button, "확인");
    {
        const DialogAnswer dialogs(page);
        confirm.click();
        steps.begin("복합기의 등록 결과 확인");
        const ListCheck listed{[&] { return work_frame().get_by_text(values.entry_name, /*exact=*/true).count() > 0; }};
        expect_taken(wait_for_save_answer(page, work_frame, confirm, dialogs, listed, book_before,
                                          browser::DEFAULT_TIMEOUT),
                     values, "확인");
    }
    // Taken is not yet stored: the list must show the name, and only once.
    steps.begin("주소록에서 새 항목 확인");
    if (const int listed = entries_named(work_frame(), values.entry_name); listed != 1) {
        VisitFailure failure;
        failure.kind = VisitFailureKind::list_disagrees;
        failure.entry_name = values.entry_name;
        failure.listed = listed == 0 ? "없습니다" : std::to_string(listed) + "개 있습니다";
        failure.detail = "entries named so after the addition: " + std::to_string(listed);
        throw VisitStop(failure);
    }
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
