#pragma once
// Reading how the device answered a step that asked it something: the login, and the
// step that saves an entry. The device's pages differ from model to model; what counts
// is only whether the page that only a logged-in administrator sees, or the address
// book, came back. Anything else is the device's refusal, quoted in its own words.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <browser/browser.h>

using WorkFrame = std::function<browser::Frame()>;

browser::Frame header_frame(const browser::Page& page);

// What the page shows now, line by line, trimmed: the work frame's document when the
// page has one, else the page's own. Empty when it cannot be read in `limit`.
std::string shown_text(const browser::Page& page, const WorkFrame& work_frame, std::chrono::milliseconds limit);

// The device's own words: the lines of `text` that are not in `known` (what its pages
// showed before), joined by spaces and cut to a length a log line can carry.
std::string device_words(const std::string& text, const std::set<std::string>& known = {});

// The lines of a text, trimmed, empty ones left out.
std::set<std::string> shown_lines(const std::string& text);

// Watches the page's dialogs from now on, until it goes: a question (confirm) is part of
// the step and is accepted; the first other dialog is the device's answer, accepted
// (its OK) and kept.
class DialogAnswer {
public:
    explicit DialogAnswer(browser::Page& page);
    ~DialogAnswer();
    DialogAnswer(const DialogAnswer&) = delete;
    DialogAnswer& operator=(const DialogAnswer&) = delete;
    std::optional<std::string> message() const;

    struct State;  // shared with the page's handler, which may outlive a call

private:
    browser::Page& page;
    std::shared_ptr<State> state;
};

// Waits, up to `limit`, until the work frame shows the menu that only a logged-in
// administrator sees (link "장치 관리"). Throws VisitStop (login_refused) as soon as the
// device has answered with a dialog, or with another page (one of more than
// documents_before) that still offers the login: the login form, or a header with
// "로그인"; its words are the lines beside `known`. Throws browser::Error when neither
// comes in time.
void wait_for_login_answer(browser::Page& page, const WorkFrame& work_frame, std::size_t documents_before,
                           const std::set<std::string>& known, const DialogAnswer& dialogs,
                           std::chrono::milliseconds limit);

struct SaveAnswer {
    enum class Kind { taken, refused, none } kind = Kind::none;
    std::string words;  // refused: what the device said
};

// What the address book shows before a save: its lines, so that words it shows beside
// its list afterwards can be told as the device's answer.
std::set<std::string> address_book_lines(const browser::Page& page, const WorkFrame& work_frame);

// How the address book's list can tell the save's outcome.
struct ListCheck {
    // The list shows what was asked (the name listed, or gone); nullptr: the list cannot tell.
    std::function<bool()> listed_as_asked;
    // The page that saved is itself the address book: until the list is as asked or the
    // device says something, it has not answered yet.
    bool saved_from_the_list = false;
};

// Waits, up to `limit`, for the device's answer to the step that saved: the address
// book shown again with the list as asked, or without words of the device beside its
// list (lines it did not show in `book_before`), means taken; a dialog, a page that is
// not the address book once `saving_control` has gone, or the address book with such
// words while the list is not as asked, means refused. none: no answer in time.
SaveAnswer wait_for_save_answer(browser::Page& page, const WorkFrame& work_frame,
                                const browser::Locator& saving_control, const DialogAnswer& dialogs,
                                const ListCheck& list, const std::set<std::string>& book_before,
                                std::chrono::milliseconds limit);

// The address book is shown in the work frame (its link "사용자 추가").
bool address_book_shown(const browser::Frame& work);
