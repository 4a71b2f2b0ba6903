#pragma once
// Drives a Chromium-family browser (Edge by default) over the DevTools protocol on the
// browser's own pipe; no debugging port is opened.
//
// Handles (Facility, Browser, Context, Page, Frame, Locator) are cheap values that share
// their browser's session; copies refer to the same thing. Locators and frames are lazy:
// they say how to find an element and are resolved afresh, down the whole chain, at
// every action, so they survive documents that load again and elements that are replaced.
//
// Every call is synchronous and has a time limit. Failures throw browser::Error, whose
// text names the action, the locator, the limit and what was last seen, e.g.
//   click on link "로그인" inside frame title "머리글 영역" timed out after 30000 ms: not found
//   click on button "다음" failed (time limit 30000 ms): 3 elements match
//   fill css "input[name=password_work]" failed (time limit 30000 ms): browser has closed
// Values given to fill() never appear in an error text or the trace: they may be passwords.
// A browser that exits, or a page whose window is closed, fails the waiting call at once.
//
// Frames of a frameset, iframes, and frames of other sites (in a process of their own)
// are all reached through content_frame(). Loose matching: case-insensitive substring
// after collapsing white space; exact: the whole collapsed text, case-sensitive.
//
// Calls on one browser are meant for one thread at a time; a dialog handler runs on the
// thread that is waiting inside a call (an action or wait_for_timeout).

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

namespace detail {
struct FacilityCore;
struct BrowserCore;
struct ContextCore;
struct PageCore;
struct DialogCore;
struct Step;
}  // namespace detail

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No browser of the channel was found, or the one given is not a file.
class BrowserNotFound : public Error {
public:
    using Error::Error;
};

// A company policy takes away the remote control the browser is driven by (Edge's
// RemoteDebuggingAllowed = 0 or DeveloperToolsAvailability = 2): it was not started.
// policy() is the policy's name.
class BrowserForbiddenByPolicy : public Error {
public:
    BrowserForbiddenByPolicy(const std::string& what, std::string policy) : Error(what), policy_(std::move(policy)) {}
    const std::string& policy() const { return policy_; }

private:
    std::string policy_;
};

// The browser ended before it answered its first call; exit_status() says how
// ("exited with status 1", ...).
class BrowserEnded : public Error {
public:
    BrowserEnded(const std::string& what, std::string exit_status) : Error(what), exit_status_(std::move(exit_status)) {}
    const std::string& exit_status() const { return exit_status_; }

private:
    std::string exit_status_;
};

// A certificate the browser was shown: SHA-256 of the whole certificate (its fingerprint,
// "AB:CD:...", as people compare them) and the base64 SHA-256 of its public key (what
// LaunchOptions::accepted_certificate_keys takes).
struct Certificate {
    std::string sha256_fingerprint;
    std::string spki_sha256;
};

// A navigation that failed or whose page did not load in time. network_error() is the
// browser's own code, e.g. "net::ERR_CONNECTION_REFUSED"; empty after a time-out.
// failed_url() is the address that failed (after redirects), and certificate() the one
// the browser did not accept, on a certificate error (net::ERR_CERT_...).
class NavigationError : public Error {
public:
    NavigationError(const std::string& what, std::string network_error, std::string failed_url = {},
                    std::optional<Certificate> certificate = std::nullopt)
        : Error(what),
          network_error_(std::move(network_error)),
          failed_url_(std::move(failed_url)),
          certificate_(std::move(certificate)) {}
    const std::string& network_error() const { return network_error_; }
    const std::string& failed_url() const { return failed_url_; }
    const std::optional<Certificate>& certificate() const { return certificate_; }

private:
    std::string network_error_;
    std::string failed_url_;
    std::optional<Certificate> certificate_;
};

// fill() of a field that declares a maxlength shorter than the value: the browser would
// keep only its start. Nothing is typed. limit() is the field's maxlength.
class ValueTooLong : public Error {
public:
    ValueTooLong(const std::string& what, int limit) : Error(what), limit_(limit) {}
    int limit() const { return limit_; }

private:
    int limit_;
};

using Timeout = std::optional<std::chrono::milliseconds>;  // empty: the default limit

constexpr std::chrono::milliseconds DEFAULT_TIMEOUT{30000};

struct LaunchOptions {
    // "msedge" searches for Edge (on Linux falling back to Chromium or Chrome);
    // "chromium" and "chrome" search for those.
    std::string channel = "msedge";
    // Overrides the search when set; so does the environment variable TAVRO_BROWSER.
    std::filesystem::path executable;
    bool headless = false;
    // Limit for actions and navigation that are given none of their own, and for the launch.
    std::chrono::milliseconds default_timeout = DEFAULT_TIMEOUT;
    // Appended to the browser's command line (never put secrets here).
    std::vector<std::string> extra_arguments;
    // Environment variables the browser does not inherit: the caller's secrets.
    std::vector<std::string> removed_environment;
    // Certificates the browser accepts although it does not trust them, by their public
    // keys (Certificate::spki_sha256): a device's own self-signed one, for example.
    std::vector<std::string> accepted_certificate_keys;
};

// Implicit roles follow the HTML elements as browsers map them (a[href] is a link,
// button and input type=button|submit|reset|image are buttons, ...); an explicit role
// attribute wins.
enum class Role { link, button, checkbox, radio, rowheader, columnheader, listitem, textbox, heading };

class Locator;
class Frame;
class Dialog;

using DialogHandler = std::function<void(Dialog&)>;

class Dialog {
public:
    std::string type() const;     // "alert", "confirm", "prompt" or "beforeunload"
    std::string message() const;
    void accept(const std::string& prompt_text = {});
    void dismiss();
    bool handled() const;

    explicit Dialog(std::shared_ptr<detail::DialogCore> core);

private:
    std::shared_ptr<detail::DialogCore> core_;
};

// What the locate functions of a page, a frame and a locator have in common.
class Locator {
public:
    // Descendants matching a CSS selector.
    Locator locator(const std::string& css) const;
    // Elements of this role whose accessible name matches; empty name: any name.
    Locator get_by_role(Role role, const std::string& name = {}, bool exact = false) const;
    // The innermost elements whose text matches.
    Locator get_by_text(const std::string& text, bool exact = false) const;
    // Elements whose title attribute matches.
    Locator get_by_title(const std::string& text, bool exact = false) const;
    // Keeps the matches whose text contains the given text (loose matching).
    Locator filter_has_text(const std::string& text) const;
    // For each match, its nearest ancestor matching a CSS selector, the match itself
    // included (Element.closest): the table row that holds a cell, for example.
    Locator closest(const std::string& css) const;
    // The first match in document order; lifts the rule that one element must match
    // (an action on a locator that matches several elements fails at once, saying how many).
    Locator first() const;
    // The match at this place in document order, counting from 0; lifts the same rule.
    Locator nth(int index) const;
    // The document of this frame or iframe element.
    Frame content_frame() const;

    // Number of matches right now; does not wait.
    int count() const;

    // Waits until exactly one element matches and it is visible, stable, enabled and
    // receives the click at its centre; then clicks it with real mouse events. Like
    // fill, check and uncheck, it also waits until the element's page has been parsed
    // and its DOMContentLoaded handlers have run: before, its scripts may not be set up.
    void click(Timeout timeout = std::nullopt) const;
    // Focuses the field and replaces its whole value (empty text empties it). Throws
    // ValueTooLong, typing nothing, when the field's maxlength is shorter than the value
    // (both counted in UTF-16 units, as the browser counts them).
    void fill(const std::string& value, Timeout timeout = std::nullopt) const;
    // Ticks a checkbox or radio button unless it is ticked already, then verifies it.
    void check(Timeout timeout = std::nullopt) const;
    // Unticks a checkbox unless it is unticked already, then verifies it.
    void uncheck(Timeout timeout = std::nullopt) const;
    void wait_for_visible(Timeout timeout = std::nullopt) const;

    // Waiting reads, for tests and checks of the page's state.
    std::string text_content(Timeout timeout = std::nullopt) const;
    std::string input_value(Timeout timeout = std::nullopt) const;
    bool is_checked(Timeout timeout = std::nullopt) const;
    // The text a user sees in the element (the browser's innerText), once its document
    // has been parsed and its DOMContentLoaded handlers have run.
    std::string visible_text(Timeout timeout = std::nullopt) const;
    // Does not wait: false when nothing matches.
    bool is_visible() const;

    // Readable form for messages, e.g.  link "로그인" inside frame title "머리글 영역"
    std::string describe() const;

    Locator(std::shared_ptr<detail::PageCore> page, std::vector<detail::Step> steps);
    ~Locator();
    Locator(const Locator&);
    Locator& operator=(const Locator&);
    Locator(Locator&&) noexcept;
    Locator& operator=(Locator&&) noexcept;

private:
    Locator with(detail::Step step) const;
    std::shared_ptr<detail::PageCore> page_;
    std::vector<detail::Step> steps_;
    friend class Frame;
};

// A lazy handle on the document inside a frame element.
class Frame {
public:
    Locator locator(const std::string& css) const;
    Locator get_by_role(Role role, const std::string& name = {}, bool exact = false) const;
    Locator get_by_text(const std::string& text, bool exact = false) const;
    Locator get_by_title(const std::string& text, bool exact = false) const;
    std::string describe() const;

    explicit Frame(Locator frame_element);

private:
    Locator root_;  // the frame element followed by the step into its document
};

class Page {
public:
    // Returns once the main frame's load event has fired. A navigation error (refused
    // connection, unknown host, bad address) throws with the browser's text and the URL.
    void navigate(const std::string& url, Timeout timeout = std::nullopt);
    std::string url() const;
    // How many documents the page's main frame has shown since the page was made: it
    // grows by one each time the page itself (not one of its frames) loads another.
    std::size_t main_document_count() const;

    Locator locator(const std::string& css) const;
    Locator get_by_role(Role role, const std::string& name = {}, bool exact = false) const;
    Locator get_by_text(const std::string& text, bool exact = false) const;
    Locator get_by_title(const std::string& text, bool exact = false) const;

    // Pauses; dialogs keep being delivered meanwhile. Returns early only when the page
    // or the browser has gone (the next action then says so).
    void wait_for_timeout(std::chrono::milliseconds duration);
    // Pauses until a document of the page or of one of its frames moves on (navigated,
    // parsed, loaded), a dialog of the page has been answered, or the page or the browser
    // has gone; at most `most`. For a loop that looks at the page after each such change
    // rather than at a fixed pace; changes inside a document end only the pause of `most`.
    void wait_for_change(std::chrono::milliseconds most);
    // The next dialog of the page or any of its frames goes to the handler, which is then
    // removed. A dialog the handler leaves open is dismissed after it returns; dialogs
    // that find no handler are dismissed.
    void once_dialog(DialogHandler handler);

    // Evaluates a JavaScript expression in the page's own world; the result as JSON text.
    std::string evaluate(const std::string& expression);

    void set_default_timeout(std::chrono::milliseconds timeout);
    void close();

    // Why the page can be driven no more ("page has closed (its window was closed)",
    // "browser has closed", ...); empty while it can.
    std::string closed_reason() const;

    // For a report of what the page looked like. The visible part of the page as PNG bytes.
    std::string screenshot_png(Timeout timeout = std::nullopt);
    // The HTML of the page's document and of every frame's below it, the page first, then
    // the frames in the order the browser lists them, as the documents stand now, made
    // safe to keep: no script element, inline event handler or javascript: address, and
    // no field's value (input, textarea, select), their names and types kept. A frame
    // that cannot be read is left out.
    struct DocumentHtml {
        std::string frame_name;  // the frame element's name; empty for the page
        std::string url;
        std::string html;
    };
    std::vector<DocumentHtml> documents_html(Timeout timeout = std::nullopt);
    // Before a screenshot that must show nothing secret: in the page and every frame, the
    // shown value of each field (text too) becomes "********", and so does each of texts
    // wherever the page's text shows it. Changes the page.
    void mask_shown_values(const std::vector<std::string>& texts, Timeout timeout = std::nullopt);

    explicit Page(std::shared_ptr<detail::PageCore> core);

private:
    std::shared_ptr<detail::PageCore> core_;
};

// An isolated browser context: no cookies, storage or logins shared with anything else.
class Context {
public:
    Page new_page();
    // Closes its pages too. Closing twice is harmless.
    void close();

    explicit Context(std::shared_ptr<detail::ContextCore> core);

private:
    std::shared_ptr<detail::ContextCore> core_;
};

class Browser {
public:
    Context new_context();
    // Asks the browser to close, waits a bounded time for the process to end, then kills
    // it; removes the temporary profile. Closing twice is harmless. Also done when the
    // last handle goes away.
    void close();
    bool is_connected() const;
    std::string version() const;  // product/version as the browser reports it
    int process_id() const;       // of the browser's main process

    explicit Browser(std::shared_ptr<detail::BrowserCore> core);

private:
    std::shared_ptr<detail::BrowserCore> core_;
};

// Ends every browser that this program has started, at once and from any thread (for
// an interrupt): their pending and later calls fail with "browser has closed", and
// each visit then cleans up as after any other failure.
void end_all_browsers();

class Facility {
public:
    static Facility start();
    // Throws when no browser is found (the text lists the names and places tried) or
    // the browser does not answer in time.
    Browser launch(const LaunchOptions& options = {});
    // Closes every browser this facility launched that is still open.
    void stop();

    explicit Facility(std::shared_ptr<detail::FacilityCore> core);

private:
    std::shared_ptr<detail::FacilityCore> core_;
};

}  // namespace browser
