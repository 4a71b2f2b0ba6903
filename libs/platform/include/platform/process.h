#pragma once
// Starting other programs: always a program and an argument list, never a shell string.
// On Windows each argument is quoted for the C runtime's parser and the child gets no
// console window; a time limit ends the child and everything it started.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
    // No limit when empty. When it passes, the child and its descendants are killed.
    std::optional<std::chrono::milliseconds> time_limit;
    // Captured into the result; otherwise both go to the null device.
    bool capture_output = true;
    // Empty: the caller's working folder.
    std::filesystem::path working_folder;
};

struct ProcessResult {
    bool started = false;     // false: the program could not be started (see failure)
    bool timed_out = false;   // the time limit passed and the child was killed
    int exit_code = -1;       // valid when started and not timed out
    std::string output;       // standard output, raw bytes
    std::string error_output; // standard error, raw bytes
    std::string failure;      // why it did not start, for error texts
};

// The program is found the usual way of the platform (PATH; on Windows also ".exe").
// Never throws: a failure to start is reported in the result.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const ProcessOptions& options = {});

// Starts the program and returns at once, without waiting and without capturing.
// Throws std::runtime_error naming the program when it cannot be started.
void start_process(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_folder = {});

// One argument quoted so that CommandLineToArgvW and the C runtime read it back unchanged.
std::string quote_windows_argument(std::string_view argument);
// The whole command line: program then arguments, each quoted as needed.
std::string windows_command_line(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace platform
