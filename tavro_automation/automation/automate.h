#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "automation/run_values.h"
#include "common/frontend.h"
#include "common/log_callback.h"

// The last line of a visit that did all it was asked to: callers tell success by it.
inline constexpr char VISIT_SUCCESS_LINE[] = "로그아웃 완료";
// How the lines of a failed visit begin: its failure's text, then its report's folder.
inline constexpr char VISIT_FAILURE_PREFIX[] = "오류: ";
inline constexpr char VISIT_REPORT_PREFIX[] = "진단 자료: ";

// How the browser is started. The program uses the defaults: Edge, visible window.
struct VisitOptions {
    std::filesystem::path browser_executable;  // empty: the usual search (and TAVRO_BROWSER)
    bool headless = false;
    // Whose user reads the error line: its advice names that program's settings.
    Frontend frontend = Frontend::window;
    // The login was not typed but came from the settings file (default_login_password):
    // a refused login points there, not to the window's sub-form.
    bool login_from_settings_file = false;
    // A visit that fails once the browser runs leaves a report in a new folder inside
    // this one (failure_report.h) and names it in one more line; empty: no report.
    std::filesystem::path report_folder;
    // Reports kept in report_folder, the newest; 0 keeps all.
    std::size_t reports_kept = 0;
    // Where the certificates of devices are remembered that the system does not trust
    // (a device's own self-signed one): accepted for the device's host only, on first
    // sight, and compared on later visits. Empty: no such certificate is accepted.
    std::filesystem::path certificates_file;
    // A device certificate other than the remembered one is accepted and remembered.
    bool trust_new_certificate = false;
    // Called (on the visit's thread) when the visit stopped because the device's
    // certificate changed: the window offers to run it again trusting the new one.
    std::function<void()> on_certificate_changed;
    // True once the caller was interrupted (tavroctl's Ctrl+C ends the browsers): the
    // visit's failure is then told as the interruption.
    std::function<bool()> interrupted;
    // 추가 of a name that the address book lists already: refused, nothing made (the
    // error line says to use 수정), or turned into 수정 of that entry.
    enum class OnExisting { refuse, modify };
    OnExisting on_existing = OnExisting::refuse;
};

// One visit to the device's web pages. Never throws: every failure, also of the
// browser's start or close, ends the visit with one log line "오류: " and its text
// (Korean, what to do, the technical detail in parentheses); with a report folder,
// "진단 자료: " and the report's folder follows it.
void automate(const RunValues& values, const LogCallback& log, const VisitOptions& options = {});
