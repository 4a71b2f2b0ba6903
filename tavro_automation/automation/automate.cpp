// The device visit: its steps in order, and around them the browser's start and close
// and the one error line (its kind: failure_classification.cpp; its report:
// report_capture.cpp).
#include "automation/automate.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <browser/browser.h>

#include "automation/device_certificate.h"
#include "automation/failure_classification.h"
#include "automation/device_answer.h"
#include "automation/failure_report.h"
#include "automation/report_capture.h"
#include "automation/secret_forms.h"
#include "automation/visit_failure.h"
#include "automation/visit_steps.h"
#include "entry_operations.h"

using browser::Role;
using std::chrono::milliseconds;

namespace {

// How long the text of the device's pages before the login may take to be read.
constexpr milliseconds KNOWN_TEXT_LIMIT{2000};
// The device's pages take this long where the visit waits for them without a sign.
constexpr milliseconds ADDRESS_BOOK_LOAD_WAIT{2000};
constexpr milliseconds BEFORE_LOGOUT_WAIT{1000};
constexpr milliseconds AFTER_CHANGE_CLICK_WAIT{1000};
constexpr milliseconds AFTER_KIND_PAGE_WAIT{500};
constexpr milliseconds AFTER_FOLDER_PAGE_WAIT{800};
constexpr milliseconds AFTER_CONFIRM_WAIT{500};
constexpr milliseconds AFTER_DELETE_WAIT{500};
// How long the modify steps look for "확인", in the work frame and then on the page.
constexpr milliseconds CONFIRM_BUTTON_LIMIT{3000};
// How long the logout may take to reach the device before the browser is closed anyway.
constexpr milliseconds LOGOUT_ANSWER_LIMIT{3000};
// How long the logout after a failure may take altogether, its click included.
constexpr milliseconds LOGOUT_AFTER_FAILURE_LIMIT{3000};

void modify_steps(browser::Page& page, browser::Frame work, const WorkFrame& work_frame, const RunValues& values,
                  const LogCallback& log, VisitSteps& steps) {
    steps.begin("변경 화면 열기");
    const std::set<std::string> book_before = address_book_lines(page, work_frame);
    work.get_by_role(Role::link, "변경").click();
    page.wait_for_timeout(AFTER_CHANGE_CLICK_WAIT);
    work = work_frame();
    steps.begin("폴더 수신처 선택");
    work.locator("#form_STEP").get_by_text("폴더 수신처").click();
    work.get_by_role(Role::button, "다음으로 이동").click();
    page.wait_for_timeout(AFTER_KIND_PAGE_WAIT);
    work = work_frame();
    steps.begin("FTP 설정 입력");
    fill_field(work.locator("input[name=\"folderPortNoIn\"]"), "folderPortNoIn", values.ftp_port);
    fill_field(work.locator("input[name=\"folderServerNameIn\"]"), "folderServerNameIn", values.ftp_server);
    fill_field(work.locator("input[name=\"folderAuthUserNameIn\"]"), "folderAuthUserNameIn", values.ftp_user);
    page.once_dialog([&log](browser::Dialog& dialog) {
        log("알람 확인");
        dialog.accept();
    });
    steps.begin("다음 화면으로 이동");
    work.get_by_role(Role::button, "다음으로 이동").wait_for_visible();
    work.get_by_role(Role::button, "다음으로 이동").click();
    log("다음으로 이동 완료");
    page.wait_for_timeout(AFTER_FOLDER_PAGE_WAIT);
    steps.begin("확인");
    // The device's answer to "확인" comes as a dialog or a page: watched from the click on.
    const DialogAnswer dialogs(page);
    std::optional<browser::Locator> clicked;
    try {
        work = work_frame();
        work.get_by_role(Role::button, "확인").wait_for_visible(CONFIRM_BUTTON_LIMIT);
        clicked = work.get_by_role(Role::button, "확인");
        clicked->click();
        log("확인 완료");
    } catch (const std::exception&) {
        // Some devices show their last page on the top-level page instead.
        clicked = page.get_by_role(Role::button, "확인");
        clicked->click(CONFIRM_BUTTON_LIMIT);
        log("확인 완료");
    }
    page.wait_for_timeout(AFTER_CONFIRM_WAIT);
    steps.begin("복합기의 변경 결과 확인");
    // The list cannot show whether the change was taken: only the device's words can.
    expect_taken(wait_for_save_answer(page, work_frame, *clicked, dialogs, {}, book_before, browser::DEFAULT_TIMEOUT),
                 values, "확인");
    log("수정 완료");
}

void delete_steps(browser::Page& page, const browser::Frame& work, const WorkFrame& work_frame,
                  const RunValues& values, const LogCallback& log, VisitSteps& steps) {
    steps.begin("삭제");
    // The device's question is accepted; any other dialog is its answer.
    const DialogAnswer dialogs(page);
    const std::set<std::string> book_before = address_book_lines(page, work_frame);
    const browser::Locator item = work.get_by_role(Role::listitem).filter_has_text("삭제");
    item.click();
    page.wait_for_timeout(AFTER_DELETE_WAIT);
    steps.begin("복합기의 삭제 결과 확인");
    const auto gone = [&] { return work_frame().get_by_text(values.entry_name, /*exact=*/true).count() == 0; };
    const SaveAnswer answer = wait_for_save_answer(page, work_frame, item, dialogs, {gone, /*saved_from_the_list=*/true},
                                                   book_before, browser::DEFAULT_TIMEOUT);
    if (answer.kind == SaveAnswer::Kind::none && address_book_shown(work_frame())) {
        VisitFailure failure;
        failure.kind = VisitFailureKind::list_disagrees;
        failure.entry_name = values.entry_name;
        failure.listed = "아직 있습니다";
        failure.detail = "the entry is still listed " + std::to_string(browser::DEFAULT_TIMEOUT.count()) +
                         " ms after the deletion";
        throw VisitStop(failure);
    }
    expect_taken(answer, values, "삭제");
    log("삭제 완료");
}

// The click only starts the logout; closing the browser at once can drop its request,
// leaving the administrator logged in on the device although the log says otherwise.
// So wait, a bounded time, until the header offers "로그인" again. A device that answers
// differently costs this limit and nothing else: the wait never fails the visit.
void wait_for_logout_answer(const browser::Page& page, milliseconds limit = LOGOUT_ANSWER_LIMIT) {
    try {
        header_frame(page).get_by_role(Role::link, "로그인").wait_for_visible(limit);
    } catch (const std::exception&) {
    }
}

// After a failure once the login was clicked: many devices allow one administrator
// session at a time and would refuse the next run's login until theirs times out. One
// short try, whatever the page shows; its own failure is of no interest to the user.
// A page of the device's own without the header (a refusal on the top-level page) is left
// for the device's start page, whose header has the logout.
void log_out_after_failure(browser::Page& page, const std::string& url) {
    const auto deadline = std::chrono::steady_clock::now() + LOGOUT_AFTER_FAILURE_LIMIT;
    try {
        if (page.get_by_title("머리글 영역").count() == 0) page.navigate(url, LOGOUT_AFTER_FAILURE_LIMIT);
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        header_frame(page).get_by_role(Role::link, "로그아웃").click(std::max(left, milliseconds(1)));
    } catch (const std::exception&) {
        return;
    }
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left > milliseconds(0)) wait_for_logout_answer(page, left);
}

// The visit after the browser has started: open the device's page, log in, open the
// address book (장치 관리, then 주소록) and let it load, add, modify or delete the entry,
// then log out and wait for the device's answer. Throws the first failure;
// login_clicked is set as the login is clicked; steps names the step that runs.
void visit(browser::Page& page, const RunValues& values, const VisitOptions& options, const LogCallback& log,
           bool& login_clicked, VisitSteps& steps, const CertificateTrust& trust, bool restarted) {
    const WorkFrame work_frame = [&page] { return page.locator("frame[name=\"work\"]").content_frame(); };

    steps.begin("복합기 웹 페이지 열기");
    open_device_page(page, values.url, trust, log, restarted);
    const browser::Frame header = header_frame(page);
    // What the device shows before the login: its answer's own words are the lines it adds.
    std::set<std::string> known = shown_lines(shown_text(page, work_frame, KNOWN_TEXT_LIMIT));
    steps.begin("로그인 화면 열기");
    header.get_by_role(Role::link, "로그인").click();
    steps.begin("로그인 정보 입력");
    fill_field(page.locator("input[name=\"userid_work\"]"), "userid_work", values.login_id);
    fill_field(page.locator("input[name=\"password_work\"]"), "password_work", values.login_password);
    known.merge(shown_lines(shown_text(page, work_frame, KNOWN_TEXT_LIMIT)));
    const std::size_t documents = page.main_document_count();
    // Set before the click: a click that fails half-way may still have logged in.
    login_clicked = true;
    {
        const DialogAnswer dialogs(page);
        page.get_by_role(Role::button, "로그인").click();
        steps.begin("로그인 확인", VisitSteps::Meaning::login_answered);
        wait_for_login_answer(page, work_frame, documents, known, dialogs, browser::DEFAULT_TIMEOUT);
    }
    log("로그인 완료");
    steps.begin("장치 관리 열기");
    work_frame().get_by_role(Role::link, "장치 관리").click();
    steps.begin("주소록 열기");
    work_frame().get_by_role(Role::link, "주소록").click();
    page.wait_for_timeout(ADDRESS_BOOK_LOAD_WAIT);
    log("주소록 로딩 대기 완료");

    const browser::Frame work = work_frame();
    bool modify = values.operation == "수정";
    if (values.operation == "추가") {
        // A name already listed is never made twice: many devices take a second one, and
        // each later 수정 or 삭제 of that name would then find two.
        steps.begin("주소록에서 같은 이름 찾기");
        if (entries_named(work, values.entry_name) == 0) {
            add_entry(page, work, work_frame, values, log, steps);
        } else if (options.on_existing == VisitOptions::OnExisting::modify) {
            log("주소록에 '" + values.entry_name + "' 항목이 이미 있어 수정합니다");
            modify = true;
        } else {
            VisitFailure failure;
            failure.kind = VisitFailureKind::entry_exists;
            failure.entry_name = values.entry_name;
            failure.detail = "the address book lists the name already";
            throw VisitStop(failure);
        }
    }
    if (values.operation != "추가" || modify) {
        select_entry(work, values.entry_name, log, steps);
        if (modify)
            modify_steps(page, work_frame(), work_frame, values, log, steps);
        else
            delete_steps(page, work_frame(), work_frame, values, log, steps);
    }

    page.wait_for_timeout(BEFORE_LOGOUT_WAIT);
    steps.begin("로그아웃");
    header_frame(page).get_by_role(Role::link, "로그아웃").click();
    wait_for_logout_answer(page);
    log(VISIT_SUCCESS_LINE);
}

}  // namespace

void automate(const RunValues& values, const LogCallback& log, const VisitOptions& options) {
    // At most one error line per visit, and it is the last line (but for the report's):
    // the first failure is the one the user needs, and the logout tried after it says nothing.
    bool error_logged = false;
    FailureReport report;
    // A line may quote the device, whose page can echo a password: masked before it is
    // shown or kept. The caller's log must not end the visit, whatever it does.
    const std::vector<std::string> secrets = visit_secrets(values);
    auto forward = [&](const std::string& told) {
        const std::string line = masked(told, secrets, false);
        report.lines.push_back({std::chrono::system_clock::now(), line});
        try {
            if (log) log(line);
        } catch (...) {
        }
    };
    const LogCallback safe_log = [&](const std::string& line) {
        if (!error_logged) forward(line);
    };
    VisitSteps steps;
    auto log_error = [&](const std::exception_ptr& failure, browser::Page* page) {
        if (error_logged) return false;
        error_logged = true;
        VisitFailure told = classify_failure(failure, steps, page, values);
        // An interrupt ends the browser under the visit: that is what happened, not a closed window.
        if (options.interrupted && options.interrupted()) told.kind = VisitFailureKind::interrupted;
        forward(VISIT_FAILURE_PREFIX + visit_failure_text(told, options.frontend, options.login_from_settings_file));
        return true;
    };

    std::optional<browser::Facility> facility;
    std::optional<browser::Browser> browser;
    std::optional<browser::Context> context;
    // Close in this order however the visit ended; each part is tried even if one fails.
    auto close_browser = [&] {
        const std::string step = steps.name();
        steps.begin("브라우저 닫기");
        auto attempt = [&](const std::function<void()>& close) {
            try {
                close();
            } catch (...) {
                log_error(std::current_exception(), nullptr);
            }
        };
        if (context) attempt([&] { context->close(); });
        if (browser) attempt([&] { browser->close(); });
        if (facility) attempt([&] { facility->stop(); });
        context.reset();
        browser.reset();
        facility.reset();
        steps.begin(step);
    };
    const CertificateTrust trust{options.certificates_file, options.trust_new_certificate};
    bool certificate_changed = false;
    try {
        browser::LaunchOptions launch;
        launch.channel = "msedge";
        launch.executable = options.browser_executable;
        launch.headless = options.headless;
        launch.removed_environment = SECRET_VARIABLES;
        launch.accepted_certificate_keys = accepted_certificate_keys(trust, values.url);
        // A certificate remembered on the way in needs a browser that accepts it: once.
        for (bool restarted = false;; restarted = true) {
            steps.begin("브라우저 시작");
            facility = browser::Facility::start();
            browser = facility->launch(launch);
            context = browser->new_context();
            browser::Page page = context->new_page();
            bool login_clicked = false;
            try {
                visit(page, values, options, safe_log, login_clicked, steps, trust, restarted);
            } catch (const RestartAcceptingCertificate& restart) {
                launch.accepted_certificate_keys = {restart.key};
                close_browser();
                continue;
            } catch (...) {
                // A login the device refused left no session to log out of.
                bool logged_in = login_clicked;
                try {
                    throw;
                } catch (const CertificateChanged&) {
                    certificate_changed = true;
                } catch (const VisitStop& stop) {
                    if (stop.failure().kind == VisitFailureKind::login_refused) logged_in = false;
                } catch (...) {
                }
                // The report shows the page as the failure left it, before the logout.
                if (log_error(std::current_exception(), &page))
                    leave_failure_report(page, report, values, options, forward);
                if (logged_in) log_out_after_failure(page, values.url);
            }
            break;
        }
    } catch (...) {
        log_error(std::current_exception(), nullptr);
    }
    close_browser();
    if (certificate_changed && options.on_certificate_changed) {
        try {
            options.on_certificate_changed();
        } catch (...) {
        }
    }
}
