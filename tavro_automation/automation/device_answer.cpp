#include "automation/device_answer.h"

#include <mutex>
#include <sstream>

#include "automation/visit_failure.h"

using browser::Role;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// The page is looked at after each new document or answered dialog, and at least this
// often (an answer may come without a new document); dialogs come meanwhile.
constexpr milliseconds LOOK_INTERVAL{50};
// A page that is not the address book is the answer once its text has stayed the same
// this long: a page still being put together is not.
constexpr milliseconds ANSWER_SETTLE{300};
// How long the text of a page that has answered may take to be read.
constexpr milliseconds READ_LIMIT{2000};
// The device's words in a log line: enough for a message, not a whole page.
constexpr std::size_t MAX_QUOTED_CHARACTERS = 200;

// Does not wait; a page that cannot be asked shows nothing.
bool present(const browser::Locator& locator) {
    try {
        return locator.count() > 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::string trimmed(const std::string& line) {
    // Runs of white space, the no-break space included, count as one space.
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool nbsp = line.compare(i, 2, "\xC2\xA0") == 0;
        if (nbsp || line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\f' || line[i] == '\v') {
            space = true;
            if (nbsp) ++i;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += line[i];
    }
    return out;
}

// Cut at a character's start, never inside one.
std::string bounded(const std::string& text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (characters++ == MAX_QUOTED_CHARACTERS) return text.substr(0, i) + "…";
    }
    return text;
}

// The page can be driven no more (its window closed, the browser ended): the wait ends
// with the failure that the next action would meet.
void check_open(const browser::Page& page, const std::string& waiting_for) {
    if (const std::string gone = page.closed_reason(); !gone.empty())
        throw browser::Error("wait for " + waiting_for + " failed: " + gone);
}

}  // namespace

browser::Frame header_frame(const browser::Page& page) {
    return page.get_by_title("머리글 영역").content_frame();
}

std::string shown_text(const browser::Page& page, const WorkFrame& work_frame, milliseconds limit) {
    try {
        if (present(page.locator("frame[name=\"work\"]"))) return work_frame().locator("body").visible_text(limit);
        return page.locator("body").visible_text(limit);
    } catch (const std::exception&) {
        return {};
    }
}

std::set<std::string> shown_lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (auto clean = trimmed(line); !clean.empty()) lines.insert(clean);
    return lines;
}

std::string device_words(const std::string& text, const std::set<std::string>& known) {
    std::string words;
    std::istringstream in(text);
    std::set<std::string> taken;
    for (std::string line; std::getline(in, line);) {
        const std::string clean = trimmed(line);
        if (clean.empty() || known.count(clean) || !taken.insert(clean).second) continue;
        if (!words.empty()) words += ' ';
        words += clean;
    }
    return bounded(words);
}

struct DialogAnswer::State {
    std::mutex mutex;
    std::optional<std::string> message;
};

namespace {

void watch_dialogs(browser::Page* page, const std::weak_ptr<DialogAnswer::State>& weak);

}  // namespace

DialogAnswer::DialogAnswer(browser::Page& page) : page(page), state(std::make_shared<State>()) {
    watch_dialogs(&page, state);
}

DialogAnswer::~DialogAnswer() {
    // The page outlives this watch: leave it no handler that points here.
    try {
        page.once_dialog({});
    } catch (...) {
    }
}

std::optional<std::string> DialogAnswer::message() const {
    std::lock_guard lock(state->mutex);
    return state->message;
}

namespace {

void watch_dialogs(browser::Page* page, const std::weak_ptr<DialogAnswer::State>& weak) {
    page->once_dialog([page, weak](browser::Dialog& dialog) {
        const auto state = weak.lock();
        if (!state) return;  // left to the page's default
        if (dialog.type() == "confirm") {
            dialog.accept();
            watch_dialogs(page, weak);
            return;
        }
        {
            std::lock_guard lock(state->mutex);
            state->message = dialog.message();
        }
        dialog.accept();
    });
}

}  // namespace

bool address_book_shown(const browser::Frame& work) { return present(work.get_by_role(Role::link, "사용자 추가")); }

void wait_for_login_answer(browser::Page& page, const WorkFrame& work_frame, std::size_t documents_before,
                           const std::set<std::string>& known, const DialogAnswer& dialogs, milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const auto refused = [](std::string words, const char* detail) {
        VisitFailure failure;
        failure.kind = VisitFailureKind::login_refused;
        failure.device_words = std::move(words);
        failure.detail = detail;
        return VisitStop(failure);
    };
    std::optional<Clock::time_point> offered_since;  // when a page offering the login came
    for (;;) {
        check_open(page, "the page after the login");
        if (auto message = dialogs.message())
            throw refused(device_words(*message), "the device answered the login with a dialog");
        if (present(work_frame().get_by_role(Role::link, "장치 관리"))) return;
        if (page.main_document_count() > documents_before &&
            (present(page.locator("input[name=\"password_work\"]")) ||
             present(header_frame(page).get_by_role(Role::link, "로그인")))) {
            // A page without words of its own may bring them in a dialog as it loads.
            if (!offered_since) offered_since = Clock::now();
            std::string words = device_words(shown_text(page, work_frame, READ_LIMIT), known);
            if (!words.empty() || Clock::now() - *offered_since >= ANSWER_SETTLE)
                throw refused(std::move(words), "the device answered the login with a page that offers the login again");
        }
        if (Clock::now() >= deadline)
            throw browser::Error("wait for the administrator's menu (link \"장치 관리\") after the login timed out after " +
                                 std::to_string(limit.count()) + " ms");
        page.wait_for_change(LOOK_INTERVAL);
    }
}

std::set<std::string> address_book_lines(const browser::Page& page, const WorkFrame& work_frame) {
    return shown_lines(shown_text(page, work_frame, READ_LIMIT));
}

namespace {

// The lines the address book shows now outside its tables that it did not show before:
// a message of the device's own above or below the list. The list's rows change with
// every save and are never taken for words.
std::string words_beside_list(const browser::Page& page, const WorkFrame& work_frame,
                              const std::set<std::string>& book_before) {
    try {
        std::set<std::string> known = book_before;
        const browser::Locator tables = work_frame().locator("table");
        for (int i = 0, n = tables.count(); i < n; ++i) known.merge(shown_lines(tables.nth(i).visible_text(READ_LIMIT)));
        return device_words(shown_text(page, work_frame, READ_LIMIT), known);
    } catch (const std::exception&) {
        return {};
    }
}

// The work frame's document (the page's own without one) has loaded: a device that
// answers with an alert from its load handler has raised it by then.
bool work_document_loaded(browser::Page& page) {
    try {
        return page.evaluate("(() => { const f = document.querySelector('frame[name=\"work\"], iframe[name=\"work\"]');"
                             " const d = f ? f.contentDocument : document; return d ? d.readyState : 'complete'; })()") ==
               "\"complete\"";
    } catch (const std::exception&) {
        return true;  // cannot be asked: the list as it stands is all there is to read
    }
}

}  // namespace

SaveAnswer wait_for_save_answer(browser::Page& page, const WorkFrame& work_frame, const browser::Locator& saving_control,
                                const DialogAnswer& dialogs, const ListCheck& list,
                                const std::set<std::string>& book_before, milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string pending;  // the words of a page that may be the answer
    Clock::time_point pending_since;
    // Words that must stay a while before they are the answer: a page still being put
    // together is not.
    const auto settled = [&](const std::string& words) {
        if (words != pending) {
            pending = words;
            pending_since = Clock::now();
            return false;
        }
        return Clock::now() - pending_since >= ANSWER_SETTLE;
    };
    for (;;) {
        if (auto message = dialogs.message()) return {SaveAnswer::Kind::refused, device_words(*message)};
        check_open(page, "the device's answer");
        const browser::Frame work = work_frame();
        if (address_book_shown(work)) {
            if (list.listed_as_asked && list.listed_as_asked()) return {SaveAnswer::Kind::taken, {}};
            // Some firmwares refuse by showing the address book again with their message.
            const std::string words = words_beside_list(page, work_frame, book_before);
            if (!words.empty()) {
                if (settled(words)) return {SaveAnswer::Kind::refused, words};
            } else if (!list.saved_from_the_list) {
                // Some firmwares show the list and then their refusal in an alert.
                if (work_document_loaded(page) && !dialogs.message()) return {SaveAnswer::Kind::taken, {}};
            } else {
                pending.clear();
            }
        } else if (!present(work.locator("a[href]").filter_has_text("사용자 추가")) && !present(saving_control)) {
            // Neither the address book (not even while it is still hidden) nor the page
            // that saved: another page, once it shows some text that stays.
            const std::string words = device_words(shown_text(page, work_frame, READ_LIMIT));
            if (!words.empty() && settled(words)) return {SaveAnswer::Kind::refused, words};
        } else {
            pending.clear();
        }
        if (Clock::now() >= deadline) return {};
        page.wait_for_change(LOOK_INTERVAL);
    }
}
