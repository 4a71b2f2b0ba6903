#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "environment/printers.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

bool on_path(const std::string& program) {
    auto path = platform::environment_variable("PATH").value_or("");
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find(':', start);
        auto folder = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!folder.empty() && ::access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::vector<PrinterInfo> installed_printers() {
    if (on_path("powershell")) return query_powershell_printers();
    platform::ProcessOptions options;
    options.time_limit = PRINTER_QUERY_LIMIT;
    auto result = platform::run_process("lpstat", {"-v"}, options);
    if (!result.started || result.timed_out) return {};
    return parse_cups_device_list(result.output);
}
