#pragma once

#include <exception>

#include <browser/browser.h>

#include "automation/run_values.h"
#include "automation/visit_failure.h"
#include "automation/visit_steps.h"

// What the user is told of a visit's failure: the kind comes from the failure's type,
// from the state the page is left in and from what the failed step was for. page is
// null when the failure came before the page or after it was closed.
VisitFailure classify_failure(const std::exception_ptr& failure, const VisitSteps& steps, browser::Page* page,
                              const RunValues& values);
