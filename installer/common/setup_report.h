#pragma once
// What a setup run tells: every box and every log line goes through here. An interactive
// run shows its boxes (modal, without an owner window: the setup programs show no other
// window); with /S no box is ever shown, its title and text become a line of the log.

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "setup_log.h"
#include "setup_step.h"

namespace setup {

class SetupReport {
public:
    // `log` may be empty: an interactive run without /LOG= keeps no log.
    SetupReport(bool silent, std::unique_ptr<SetupLog> log) : silent_(silent), log(std::move(log)) {}

    // With /S: no window, no start of programs for the user at the screen.
    bool silent() const { return silent_; }

    // A line of the log, when there is one.
    void note(std::string_view text);

    void information(std::string_view title, std::string_view text);
    void error(std::string_view title, std::string_view text);

    // Runs one step, its name in the log first; see run_step.
    template <class Step>
    auto step(const std::string& name, Step&& body) -> decltype(body()) {
        note(name);
        return run_step(name, std::forward<Step>(body));
    }

private:
    bool silent_;
    std::unique_ptr<SetupLog> log;
};

}  // namespace setup
