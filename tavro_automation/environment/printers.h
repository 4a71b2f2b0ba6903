#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// One installed printer with a network address.
struct PrinterInfo {
    std::string Name;
    std::string IP;  // the port's host address: IPv4 or a host name; never empty

    friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

// Network printers in the order the system lists them; empty if the query fails,
// times out (10 s) or gives anything unexpected. Never throws, never reports.
// Windows asks PowerShell; Linux asks PowerShell when one is on the PATH, else CUPS.
std::vector<PrinterInfo> installed_printers();

inline constexpr std::chrono::seconds PRINTER_QUERY_LIMIT{10};

// The query's pieces, for the tests.
extern const char* const PRINTER_QUERY_SCRIPT;
std::vector<PrinterInfo> query_powershell_printers();
std::vector<PrinterInfo> parse_printer_query_output(std::string_view utf8);
std::vector<PrinterInfo> parse_cups_device_list(std::string_view lpstat_output);
