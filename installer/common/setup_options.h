#pragma once
// The switches both setup programs take. Deployment tools (Intune, Group Policy, SCCM,
// scripts) run them with nobody at the screen and read the exit code: /S runs without
// any window, /LOG=<file> names the log file. Without switches nothing changes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace setup {

struct SetupOptions {
    bool silent = false;                            // /S
    std::optional<std::filesystem::path> log_file;  // /LOG=<file>
    // The first switch not understood, as a sentence. The program then does nothing but
    // report it: in the log when /S is among the switches, else in a box.
    std::optional<std::string> usage_error;
};

// Reads the switches (the program's own name not among them); case does not matter.
SetupOptions parse_setup_options(const std::vector<std::string>& arguments);

// This process's switches as Windows splits its command line, in UTF-8.
std::vector<std::string> process_arguments();

}  // namespace setup
