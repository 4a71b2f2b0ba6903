#pragma once
// The setup programs are one straight sequence of named steps. The first step that
// fails ends the sequence; what was done before stays done, and the user sees one box
// naming the step and the reason.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace setup {

class StepFailed : public std::runtime_error {
public:
    StepFailed(std::string step, const std::string& reason) : std::runtime_error(reason), step_(std::move(step)) {}
    const std::string& step() const { return step_; }

private:
    std::string step_;
};

// Runs one step; any failure in it becomes StepFailed carrying the step's name.
template <class Step>
auto run_step(const std::string& step, Step&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const StepFailed&) {
        throw;
    } catch (const std::exception& e) {
        throw StepFailed(step, e.what());
    }
}

// Modal boxes without an owner window: the setup programs show no other window.
void show_information_box(std::string_view title, std::string_view text);
void show_error_box(std::string_view title, std::string_view text);

// The error box for a failed step: "<step> 단계에서 <what> 중단되었습니다." and the reason.
void show_step_failure(std::string_view title, std::string_view what_stopped, const StepFailed& failure);

}  // namespace setup
