#pragma once
// The address-book operations that act through the work frame alone: adding an entry
// and selecting one (the modify and delete steps follow the selection inside automate,
// because they need the top-level page). Each failure throws the browser's error; steps
// names the step that runs, for the user's text of a failure.

#include <string>

#include <browser/browser.h>

#include "automation/automate.h"
#include "automation/device_answer.h"
#include "automation/visit_steps.h"

// Adds a folder destination named entry_name that sends by FTP to ftp_server:ftp_port
// as ftp_user/ftp_password. Logs "추가 완료" once the device has taken it and its
// address book lists the name exactly once; throws VisitStop when it refused or lists it
// otherwise. The page is where the device's answer is read.
void add_entry(browser::Page& page, const browser::Frame& work, const WorkFrame& work_frame, const RunValues& values,
               const LogCallback& log, VisitSteps& steps);

// How many entries of exactly this name the address book lists now (the list that
// select_entry reads); waits until the address book is shown.
int entries_named(const browser::Frame& work, const std::string& entry_name);

// Types value into the device's input named input_name; throws VisitStop (value_too_long)
// when the input declares a shorter maxlength, before anything is typed.
void fill_field(const browser::Locator& input, const std::string& input_name, const std::string& value);

// The device's answer to the step that saved: returns when it was taken, throws VisitStop
// when it refused or did not answer in time.
void expect_taken(const SaveAnswer& answer, const RunValues& values, const std::string& step);

// Sorts by name, clicks the entry's name, clicks the first icon of its row (if it has
// one), ticks the row's checkbox and unticks every other ticked box of the list. The row is the innermost one holding the element
// whose whole text is entry_name, so "(구) 스캔PC" never stands in for "스캔PC".
// Logs "주소록 선택: " and the name.
void select_entry(const browser::Frame& work, const std::string& entry_name, const LogCallback& log,
                  VisitSteps& steps);
