#pragma once

#include <stdexcept>
#include <string>

#include "common/frontend.h"

// The kinds of failure that end a visit, as the user is told them.
enum class VisitFailureKind {
    device_unreachable,  // the device's pages cannot be loaded
    login_refused,       // the device showed its login form again, or a page offering "로그인"
    entry_missing,       // no entry of that exact name in the address book
    page_differs,        // an element of a step did not appear, or not in time
    save_refused,        // the device answered the save with a page or dialog of its own
    list_disagrees,      // the device took the save, but its address book says otherwise
    no_answer,           // the device did not answer the save in time
    entry_exists,        // 추가 of a name that the address book already holds
    value_too_long,      // a value longer than the device's field takes
    window_closed,       // the browser's window (or the browser) went during the visit
    browser_missing,     // no Edge on this PC
    browser_forbidden,   // a company policy forbids driving Edge: it was not started
    browser_ended,       // the browser ended before it answered
    interrupted,         // tavroctl stopped by Ctrl+C or a termination request
    certificate_changed,    // the device shows another certificate than the one remembered
    certificate_elsewhere,  // an untrusted certificate on a host other than the device's
    other,
};

struct VisitFailure {
    VisitFailureKind kind = VisitFailureKind::other;
    std::string step;        // the step that failed, in Korean
    std::string address;     // the device's address (device_unreachable, certificate_*)
    std::string other_host;  // (certificate_elsewhere)
    std::string policy;      // the policy's name (browser_forbidden)
    std::string exit_status; // how the browser ended (browser_ended)
    std::string entry_name;  // (entry_missing, save_refused, list_disagrees, entry_exists)
    std::string operation;   // 추가, 수정 or 삭제 (save_refused)
    std::string device_words;  // what the device said, as it showed it (login_refused, save_refused)
    std::string listed;      // what the address book shows of the entry, in Korean (list_disagrees)
    std::string field;       // the device's input name (value_too_long)
    int limit = 0;           // its maxlength (value_too_long)
    std::string detail;      // the technical text, for support
};

// Thrown by a step that finds a failure itself (the device refused, a value it cannot
// hold): the kind and its values are decided; the step and address are added later.
class VisitStop : public std::runtime_error {
public:
    explicit VisitStop(VisitFailure failure)
        : std::runtime_error(failure.detail), failure_(std::move(failure)) {}
    const VisitFailure& failure() const { return failure_; }

private:
    VisitFailure failure_;
};

// One Korean sentence saying what failed and what to do, then the detail in parentheses.
// login_from_settings_file: the window's login came from the settings file, not from
// its sub-form, and a refused login says so.
std::string visit_failure_text(const VisitFailure& failure, Frontend frontend, bool login_from_settings_file = false);
