#pragma once

#include <string>
#include <vector>

#include <browser/browser.h>

#include "automation/automate.h"
#include "automation/failure_report.h"

// The environment variables that carry tavroctl's passwords: the browser does not
// inherit them (its processes' environments are readable, and land in crash reports),
// and no report holds their values.
extern const std::vector<std::string> SECRET_VARIABLES;

// The visit's secrets: the passwords typed, the login as a basic-auth header pairs it, and
// the passwords the environment holds for tavroctl.
std::vector<std::string> visit_secrets(const RunValues& values);

// With options.report_folder set: takes the page as the failure left it into report
// (what cannot be taken is noted instead), writes the report without any password and
// logs "진단 자료: " and its folder, or why it could not be left. Never throws.
void leave_failure_report(browser::Page& page, FailureReport& report, const RunValues& values,
                          const VisitOptions& options, const LogCallback& log);
