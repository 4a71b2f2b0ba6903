#include <windows.h>

#include <string>

#include "platform/text.h"
#include "setup_step.h"

namespace setup {
namespace {

void show_box(std::string_view title, std::string_view text, UINT icon) {
    MessageBoxW(nullptr, platform::to_wide(text).c_str(), platform::to_wide(title).c_str(),
                MB_OK | icon | MB_SETFOREGROUND);
}

}  // namespace

void show_information_box(std::string_view title, std::string_view text) { show_box(title, text, MB_ICONINFORMATION); }

void show_error_box(std::string_view title, std::string_view text) { show_box(title, text, MB_ICONERROR); }

void show_step_failure(std::string_view title, std::string_view what_stopped, const StepFailed& failure) {
    std::string text = "'" + failure.step() + "' 단계에서 " + std::string(what_stopped) + " 중단되었습니다.\n\n" + failure.what();
    show_error_box(title, text);
}

}  // namespace setup
