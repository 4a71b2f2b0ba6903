// What a failed visit leaves for support: the page as it was, the visit's lines, no password.
#include "automation/report_capture.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "automation/secret_forms.h"
#include "platform/paths.h"

using std::chrono::milliseconds;

const std::vector<std::string> SECRET_VARIABLES = {"TAVRO_LOGIN_PASSWORD", "TAVRO_FTP_PASSWORD"};

namespace {

// How long a failure report may wait for each of the screenshot and the documents.
constexpr milliseconds REPORT_CAPTURE_LIMIT{5000};
// Right after a failed navigation the browser is still putting up its error page and
// refuses a screenshot until it has: a few short tries.
constexpr int SCREENSHOT_TRIES = 5;
constexpr milliseconds SCREENSHOT_RETRY_PAUSE{300};

// The page as the failure left it; what cannot be taken is noted instead. The screenshot
// comes after every field's shown value and every shown secret have been masked.
void capture_page(browser::Page& page, FailureReport& report, const std::vector<std::string>& secrets) {
    if (const std::string gone = page.closed_reason(); !gone.empty()) {
        report.missing.push_back("no screenshot or HTML: " + gone);
        return;
    }
    try {
        page.mask_shown_values(secret_forms(secrets), REPORT_CAPTURE_LIMIT);
    } catch (const std::exception& e) {
        // Unmasked, a screenshot could show what was typed: none then.
        report.missing.push_back(std::string("no screenshot: ") + e.what());
        try {
            report.documents = page.documents_html(REPORT_CAPTURE_LIMIT);
        } catch (const std::exception& e) {
            report.missing.push_back(std::string("no HTML: ") + e.what());
        }
        return;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            report.screenshot_png = page.screenshot_png(REPORT_CAPTURE_LIMIT);
            break;
        } catch (const std::exception& e) {
            if (attempt == SCREENSHOT_TRIES) {
                report.missing.push_back(std::string("no screenshot: ") + e.what());
                break;
            }
            page.wait_for_timeout(SCREENSHOT_RETRY_PAUSE);
        }
    }
    try {
        report.documents = page.documents_html(REPORT_CAPTURE_LIMIT);
    } catch (const std::exception& e) {
        report.missing.push_back(std::string("no HTML: ") + e.what());
    }
}

}  // namespace

std::vector<std::string> visit_secrets(const RunValues& values) {
    std::vector<std::string> secrets = {values.login_password, values.ftp_password};
    if (!values.login_password.empty()) secrets.push_back(values.login_id + ":" + values.login_password);
    for (const auto& name : SECRET_VARIABLES)
        if (auto value = platform::environment_variable(name)) secrets.push_back(*value);
    return secrets;
}

void leave_failure_report(browser::Page& page, FailureReport& report, const RunValues& values,
                          const VisitOptions& options, const LogCallback& log) {
    if (options.report_folder.empty()) return;
    const std::vector<std::string> secrets = visit_secrets(values);
    capture_page(page, report, secrets);
    try {
        const auto folder = write_failure_report(options.report_folder, report, secrets, options.reports_kept);
        log(VISIT_REPORT_PREFIX + platform::path_to_utf8(folder));
    } catch (const std::exception& e) {
        log(std::string("진단 자료를 남기지 못했습니다: ") + e.what());
    }
}
