#pragma once
// The setup programs are one straight sequence of named steps. The first step that
// fails ends the sequence; what was done before stays done, and the run reports the
// step and the reason (setup_program.h).

#include <stdexcept>
#include <string>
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

}  // namespace setup
