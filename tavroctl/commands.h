#pragma once

#include <CLI/CLI.hpp>

// Each subcommand registers itself on the application and, when it has run, leaves
// the process's exit status in exit_status.
void add_visit_command(CLI::App& app, int& exit_status);
void add_receive_command(CLI::App& app, int& exit_status);
