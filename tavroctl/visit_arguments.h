#pragma once
// What `tavroctl visit` takes, and the pieces that a single visit and a device list
// share (visit_command.cpp, visit_list.cpp).

#include <functional>
#include <optional>
#include <string>

#include "automation/run_values.h"
#include "line_output.h"

inline constexpr int INTERRUPTED = 130;  // as shells report a program ended by Ctrl+C

struct VisitArguments {
    std::string operation;
    std::string url;
    std::string entry_name;
    // A device list: one visit per row, whose columns stand in for the options above.
    std::string devices;
    // With a device list: how many rows are visited at the same time, and the CSV file
    // that gets the outcome of every row (empty: none).
    int parallel = 1;
    std::string results;
    std::optional<std::string> ftp_server;
    std::string ftp_port = "21";
    std::string login_id = "admin";
    std::string ftp_user = "anonymous";
    std::string browser;
    bool headless = false;
    // 추가 of a name the device lists already: "modify" changes that entry instead;
    // empty: the visit fails, making nothing. Every row of a device list alike.
    std::string if_exists;
    // A failed visit leaves its report in a new folder inside this one; empty: no report.
    std::string report_folder;
    // A device certificate other than the remembered one is accepted and remembered.
    bool trust_new_certificate = false;
    // Given only by mistake: refused without repeating the value.
    std::string login_password_argument;
    std::string ftp_password_argument;
};

// The run record of one visit, passwords from the environment. Throws
// CLI::ValidationError for a missing value, a password given as an argument, or (unless
// check_values is false) a value the device cannot hold, named by its option.
RunValues run_values_from(const VisitArguments& arguments, bool check_values = true);

using LinePrinter = std::function<void(const std::string& line)>;
// One device visit, each of its lines handed to print; true when it succeeded.
bool visit_device(const VisitArguments& arguments, const RunValues& values, const LinePrinter& print);
// True once Ctrl+C or a termination request has ended the browsers.
bool visit_interrupted();

// Every row of the list, up to `parallel` at a time; the summary line, then the exit
// status (visit_list.cpp). Does not catch interrupts itself: the command does.
int run_device_list(const VisitArguments& arguments, const CommandOutput& output = {});
