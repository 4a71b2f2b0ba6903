#pragma once

#include <string>

#include "common/frontend.h"

// The kinds of failure that end a visit, as the user is told them.
enum class VisitFailureKind {
    device_unreachable,  // the device's pages cannot be loaded
    login_refused,       // the device showed its login form again
    entry_missing,       // no entry of that exact name in the address book
    page_differs,        // an element of a step did not appear, or not in time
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
    std::string entry_name;  // (entry_missing)
    std::string detail;      // the technical text, for support
};

// One Korean sentence saying what failed and what to do, then the detail in parentheses.
std::string visit_failure_text(const VisitFailure& failure, Frontend frontend);
