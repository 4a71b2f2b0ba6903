// Stands in for PowerShell in the printer tests. It checks that it was called with
// exactly the printer query's three arguments, then answers as the variable
// TAVRO_STAND_IN_REPLY asks: a file whose content it prints, or "sleep:MS".
// Its process id goes to the file named by TAVRO_STAND_IN_PID, when set.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/paths.h"
#include "platform/text.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

static const char* const EXPECTED_SCRIPT =
    "Get-Printer | ForEach-Object { $p=$_; $port=Get-PrinterPort -Name $p.PortName -ErrorAction "
    "SilentlyContinue; [PSCustomObject]@{Name=$p.Name;IP=$port.PrinterHostAddress} } | ConvertTo-Json -Compress";

static int run(const std::vector<std::string>& args) {
    if (auto pid_file = platform::environment_variable("TAVRO_STAND_IN_PID")) {
        std::ofstream(platform::utf8_to_path(*pid_file)) << getpid();
    }
    if (args != std::vector<std::string>{"-NoProfile", "-Command", EXPECTED_SCRIPT}) {
        // A printer the tests never expect, so a wrong call cannot pass unnoticed.
        std::fputs("{\"Name\":\"unexpected arguments\",\"IP\":\"0.0.0.0\"}", stdout);
        return 1;
    }
    std::string reply = platform::environment_variable("TAVRO_STAND_IN_REPLY").value_or("");
    if (reply.starts_with("sleep:")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(reply.substr(6))));
        return 0;
    }
    std::ifstream in(platform::utf8_to_path(reply), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    std::fwrite(content.str().data(), 1, content.str().size(), stdout);
    return 0;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::to_utf8(argv[i]));
    return run(args);
}
#else
int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
