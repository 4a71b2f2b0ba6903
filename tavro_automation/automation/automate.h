#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "automation/run_values.h"

// Takes one line of text; called from the worker thread and from dialog handlers.
using LogCallback = std::function<void(const std::string&)>;

// The last line of a visit that did all it was asked to: callers tell success by it.
inline constexpr char VISIT_SUCCESS_LINE[] = "로그아웃 완료";

// How the browser is started. The program uses the defaults: Edge, visible window.
struct VisitOptions {
    std::filesystem::path browser_executable;  // empty: the usual search (and TAVRO_BROWSER)
    bool headless = false;
};

// One visit to the device's web pages. Never throws: every failure, also of the
// browser's start or close, ends the visit with one log line "오류: " and its text.
void automate(const RunValues& values, const LogCallback& log, const VisitOptions& options = {});
