#pragma once
// The address-book operations that act through the work frame alone: adding an entry
// and selecting one (the modify and delete steps follow the selection inside automate,
// because they need the top-level page). Each failure throws the browser's error; steps
// names the step that runs, for the user's text of a failure.

#include <string>

#include <browser/browser.h>

#include "automation/automate.h"
#include "automation/visit_steps.h"

// Adds a folder destination named entry_name that sends by FTP to ftp_server:ftp_port
// as ftp_user/ftp_password. Logs "추가 완료" after the last click.
void add_entry(const browser::Frame& work, const RunValues& values, const LogCallback& log, VisitSteps& steps);

// Sorts by name, clicks the entry's name, clicks the first icon of its row (if it has
// one), ticks the row's checkbox and unticks every other ticked box of the list. The row is the innermost one holding the element
// whose whole text is entry_name, so "(구) 스캔PC" never stands in for "스캔PC".
// Logs "주소록 선택: " and the name.
void select_entry(const browser::Frame& work, const std::string& entry_name, const LogCallback& log,
                  VisitSteps& steps);
