#include "environment/printers.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "platform/text.h"

const char* const PRINTER_QUERY_SCRIPT =
    "Get-Printer | ForEach-Object { $p=$_; $port=Get-PrinterPort -Name $p.PortName -ErrorAction "
    "SilentlyContinue; [PSCustomObject]@{Name=$p.Name;IP=$port.PrinterHostAddress} } | ConvertTo-Json -Compress";

std::vector<PrinterInfo> parse_printer_query_output(std::string_view utf8) {
    std::vector<PrinterInfo> printers;
    if (utf8.find_first_not_of(" \t\r\n") == std::string_view::npos) return printers;
    auto value = nlohmann::json::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return printers;
    // PowerShell gives a bare object for a single printer.
    if (value.is_object()) value = nlohmann::json::array({value});
    if (!value.is_array()) return printers;
    for (const auto& item : value) {
        if (!item.is_object()) continue;
        auto ip = item.find("IP");
        if (ip == item.end() || !ip->is_string() || ip->get<std::string>().empty()) continue;
        auto name = item.find("Name");
        printers.push_back({name != item.end() && name->is_string() ? name->get<std::string>() : "",
                            ip->get<std::string>()});
    }
    return printers;
}

std::vector<PrinterInfo> query_powershell_printers() {
    platform::ProcessOptions options;
    options.time_limit = PRINTER_QUERY_LIMIT;
    auto result = platform::run_process("powershell", {"-NoProfile", "-Command", PRINTER_QUERY_SCRIPT}, options);
    if (!result.started || result.timed_out) return {};
    auto text = platform::code_page_to_utf8(result.output, platform::ANSI_CODE_PAGE);
    if (!text) return {};
    return parse_printer_query_output(*text);
}
