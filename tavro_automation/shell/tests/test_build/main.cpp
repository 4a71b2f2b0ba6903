// Tavro's test build: the program itself, but what would meet a user's machine comes
// from the environment, so process tests run beside a real Tavro without touching it:
//   TAVRO_TEST_ACTIVATION_PORT  activation port (0: one that the system picks), and an
//                               instance lock of that port's own unless TAVRO_TEST_LOCK
//                               names one; a second start signals this port
//   TAVRO_TEST_LOCK             a name that makes the instance lock the test's own
//   TAVRO_TEST_FTP_PORT         the "FTP 포트" field's text at start (never port 21 in
//                               tests; 0: the receiver takes a port that the system picks)
//   TAVRO_TEST_PORTS_FILE       after the start, the file gets the ports in use, as
//                               "ftp {port}" and "activation {port}" lines (0: none)
//   TAVRO_TEST_VISIT=hang       a run's device visit never ends (to quit during a run)
//   TAVRO_TEST_PRINTERS         the printer list, as "Name|IP" items separated by ";"
//                               (none when unset)
// No printer query runs, and the local address is probed towards 127.0.0.1.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "gui/toolkit.h"
#include "platform/paths.h"
#include "receiver/embedded_ftp.h"
#include "shell/loopback_socket.h"
#include "shell/button_labels.h"
#include "shell/entry/entry_point.h"
#include "shell/single_instance.h"
#include "shell/start_program.h"

namespace {

// The port in the variable, or nothing when it is unset or not a port 0-65535.
std::optional<std::uint16_t> port_from_environment(const char* name) {
    auto text = platform::environment_variable(name);
    if (!text) return std::nullopt;
    unsigned port = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
    if (error != std::errc() || end != text->data() + text->size() || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

// "Name|IP;Name|IP"; an item without "|" is left out.
std::vector<PrinterInfo> printers_from_environment() {
    std::vector<PrinterInfo> printers;
    const std::string list = platform::environment_variable("TAVRO_TEST_PRINTERS").value_or("");
    std::string_view rest = list;
    while (!rest.empty()) {
        std::string_view item = rest.substr(0, rest.find(';'));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        std::size_t bar = item.find('|');
        if (bar != std::string_view::npos)
            printers.push_back({std::string(item.substr(0, bar)), std::string(item.substr(bar + 1))});
    }
    return printers;
}

// Written whole under another name first, so a reader never sees half of it.
void write_ports_file(const std::string& path, const App& app) {
    std::string ports = "ftp " + std::to_string(app.ftp_server ? app.ftp_server->port() : 0) + "\nactivation " +
                        std::to_string(app.activation_socket ? app.activation_socket->port() : 0) + "\n";
    std::filesystem::path file = platform::utf8_to_path(path);
    std::filesystem::path part = file;
    part += ".part";
    std::ofstream(part, std::ios::binary) << ports;
    std::error_code ignored;
    std::filesystem::rename(part, file, ignored);
}

}  // namespace

int tavro_main(const std::vector<std::string>& arguments) {
    InstanceChannel channel;
    AppOptions options;
    if (auto port = port_from_environment("TAVRO_TEST_ACTIVATION_PORT")) {
        channel.port = *port;
        channel.lock_name += "_test_" + platform::environment_variable("TAVRO_TEST_LOCK").value_or(std::to_string(*port));
        options.activation_port = *port;
    }
    if (signal_running_instance(channel)) return 0;
    options.startup_port = platform::environment_variable("TAVRO_TEST_FTP_PORT").value_or("2121");
    options.system_picks_startup_port = options.startup_port == "0";
    options.printer_query = [] { return printers_from_environment(); };
    options.device_host = "127.0.0.1";
    if (platform::environment_variable("TAVRO_TEST_VISIT") == "hang") {
        options.visit = [](const RunValues&, const LogCallback& log) {
            log("test visit: running until the program ends");
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        };
    }
    try {
        auto toolkit = gui::make_native_toolkit(TAVRO_BUTTON_LABELS);
        auto app = start_program(*toolkit, arguments, std::move(options));
        if (auto ports_file = platform::environment_variable("TAVRO_TEST_PORTS_FILE")) write_ports_file(*ports_file, *app);
        toolkit->run();
        // As run_program: threads still running end with the process, so App and the
        // toolkit are left alive for them.
        (void)app.release();
        (void)toolkit.release();
        return 0;
    } catch (const std::exception& e) {
        report_start_failure(std::string("Tavro를 시작하지 못했습니다: ") + e.what());
        return 1;
    }
}
