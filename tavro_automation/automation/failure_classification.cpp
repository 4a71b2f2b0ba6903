// The kind of a visit's failure, read from the exception and from the page it left.
#include "automation/failure_classification.h"

#include <string>

#include "automation/device_certificate.h"

namespace {

std::string failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

// "192.168.0.10" of "http://192.168.0.10/web/", as the user knows the printer.
std::string device_address(const std::string& url) {
    std::string address = url;
    if (const auto scheme = address.find("://"); scheme != std::string::npos) address.erase(0, scheme + 3);
    if (const auto path = address.find_first_of("/?#"); path != std::string::npos) address.erase(path);
    return address.empty() ? url : address;
}

// Does not wait: whatever the page shows now, after the failed step's own wait.
bool shows(const browser::Locator& locator) {
    try {
        return locator.count() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

VisitFailure classify_failure(const std::exception_ptr& failure, const VisitSteps& steps, browser::Page* page,
                              const RunValues& values) {
    VisitFailure out;
    out.step = steps.name();
    out.detail = failure_text(failure);
    out.address = device_address(values.url);
    out.entry_name = values.entry_name;
    bool from_browser = false;
    try {
        std::rethrow_exception(failure);
    } catch (const VisitStop& stop) {
        // The step found it itself: its kind and values are decided.
        VisitFailure found = stop.failure();
        found.step = out.step;
        found.address = out.address;
        if (found.entry_name.empty()) found.entry_name = out.entry_name;
        return found;
    } catch (const browser::BrowserNotFound&) {
        out.kind = VisitFailureKind::browser_missing;
        return out;
    } catch (const browser::BrowserForbiddenByPolicy& e) {
        out.kind = VisitFailureKind::browser_forbidden;
        out.policy = e.policy();
        return out;
    } catch (const browser::BrowserEnded& e) {
        out.kind = VisitFailureKind::browser_ended;
        out.exit_status = e.exit_status();
        return out;
    } catch (const browser::NavigationError&) {
        out.kind = VisitFailureKind::device_unreachable;
        return out;
    } catch (const CertificateChanged&) {
        out.kind = VisitFailureKind::certificate_changed;
        return out;
    } catch (const CertificateOfAnotherHost& e) {
        out.kind = VisitFailureKind::certificate_elsewhere;
        out.other_host = e.host();
        return out;
    } catch (const browser::Error&) {
        from_browser = true;
    } catch (...) {
    }
    if (page && !page->closed_reason().empty()) {
        out.kind = VisitFailureKind::window_closed;
        return out;
    }
    if (page && steps.meaning() == VisitSteps::Meaning::login_answered &&
        shows(page->locator("input[name=\"password_work\"]"))) {
        out.kind = VisitFailureKind::login_refused;
        return out;
    }
    if (page && steps.meaning() == VisitSteps::Meaning::entry_found &&
        !shows(page->locator("frame[name=\"work\"]").content_frame().get_by_text(values.entry_name, true))) {
        out.kind = VisitFailureKind::entry_missing;
        return out;
    }
    out.kind = from_browser && page ? VisitFailureKind::page_differs : VisitFailureKind::other;
    return out;
}
