#pragma once
// The frame of both setup programs: switches, log, the run of their steps, the report of
// a failure and the exit code that deployment tools read.

#include <functional>

#include "setup_report.h"

namespace setup {

// Exit codes, those of Windows Installer that deployment tools know.
constexpr int SETUP_SUCCEEDED = 0;
constexpr int SETUP_FAILED = 1603;      // ERROR_INSTALL_FAILURE: a step failed
constexpr int LOG_UNAVAILABLE = 1622;   // ERROR_INSTALL_LOG_FAILURE: the log file cannot be made
constexpr int USAGE_ERROR = 1639;       // ERROR_INVALID_COMMAND_LINE: a switch not understood

struct SetupProgram {
    const char* file_name;      // "installer.exe", for the usage text
    const char* log_file_name;  // the default log, in the system's temporary folder
    const char* failure_title;  // title of the box of a failed run
    const char* what_stops;     // "설치가": what "중단되었습니다" is said of
    const char* finished;       // the last line of a run that succeeded
};

// Reads the process's switches, opens the log (with /S or /LOG=), runs `steps` and
// reports a failure: in a box, or with /S in the log only. Returns the exit code.
int run_setup_program(const SetupProgram& program, const std::function<void(SetupReport&)>& steps);

}  // namespace setup
