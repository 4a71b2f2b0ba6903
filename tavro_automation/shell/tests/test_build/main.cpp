// Tavro's test build: the program itself, but what would meet a user's machine comes
// from the environment, so process tests run beside a real Tavro without touching it:
//   TAVRO_TEST_ACTIVATION_PORT  activation port, and an instance lock of that port's own
//   TAVRO_TEST_FTP_PORT         the "FTP 포트" field's text at start (never port 21 in tests)
//   TAVRO_TEST_VISIT=hang       a run's device visit never ends (to quit during a run)
// No printer query runs, and the local address is probed towards 127.0.0.1.
#include <charconv>
#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "gui/toolkit.h"
#include "platform/paths.h"
#include "shell/entry/entry_point.h"
#include "shell/single_instance.h"
#include "shell/start_program.h"

namespace {

// The port in the variable, or nothing when it is unset or not a port 1-65535.
std::optional<std::uint16_t> port_from_environment(const char* name) {
    auto text = platform::environment_variable(name);
    if (!text) return std::nullopt;
    unsigned port = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
    if (error != std::errc() || end != text->data() + text->size() || port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace

int tavro_main(const std::vector<std::string>& arguments) {
    InstanceChannel channel;
    AppOptions options;
    if (auto port = port_from_environment("TAVRO_TEST_ACTIVATION_PORT")) {
        channel.port = *port;
        channel.lock_name += "_test_" + std::to_string(*port);
        options.activation_port = *port;
    }
    if (signal_running_instance(channel)) return 0;
    options.startup_port = platform::environment_variable("TAVRO_TEST_FTP_PORT").value_or("2121");
    options.printer_query = [] { return std::vector<PrinterInfo>{}; };
    options.device_host = "127.0.0.1";
    if (platform::environment_variable("TAVRO_TEST_VISIT") == "hang") {
        options.visit = [](const RunValues&, const LogCallback& log) {
            log("test visit: running until the program ends");
            for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        };
    }
    try {
        auto toolkit = gui::make_native_toolkit();
        int status = run_program(*toolkit, arguments, std::move(options));
        (void)toolkit.release();  // background threads may still post to it
        return status;
    } catch (const std::exception& e) {
        report_start_failure(std::string("Tavro를 시작하지 못했습니다: ") + e.what());
        return 1;
    }
}
