#include "app_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "environment/address_changes.h"
#include "environment/settings.h"
#include "platform/paths.h"
#include "shell/start_program.h"
#include "testing/time_scale.h"
#include "tray/tray_icon.h"
#include "testing/file_text.h"

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

void AppTest::SetUp() {
    saved_settings_file = SETTINGS_FILE;
    SETTINGS_FILE = folder / "local" / "Tavro" / "tavro_settings.json";
    // The default receive folder lies under HOME on Linux: keep it inside the test.
    saved_home = platform::environment_variable("HOME").value_or("");
#ifndef _WIN32
    ::setenv("HOME", folder.c_str(), 1);
#endif
    receive_folder = folder / "scans";

    options.system_picks_startup_port = true;
    options.device_host = "127.0.0.1";
    options.activation_port = 0;
    options.local_address_towards = [this](const std::string& host) {
        probed_hosts.push_back(host);
        auto found = routes.find(host);
        return found == routes.end() ? std::string() : found->second;
    };
    options.is_own_address = [this](const std::string& address) { return own_addresses.count(address) > 0; };
    // No test hears the system's word of address changes; those that need it give their own.
    options.watch_addresses = [](std::function<void()>) { return nullptr; };
    options.make_tray_icon = [](tray::TrayIconOptions given) {
        return std::make_shared<tray::HeadlessTrayIcon>(std::move(given));
    };
}

void AppTest::TearDown() {
    app.reset();
    SETTINGS_FILE = saved_settings_file;
#ifndef _WIN32
    ::setenv("HOME", saved_home.c_str(), 1);
#endif
}

void AppTest::stop_program() {
    app.reset();
    kit = std::make_unique<gui::headless::HeadlessToolkit>();
}

void AppTest::write_settings(const nlohmann::ordered_json& settings) {
    fs::create_directories(SETTINGS_FILE.parent_path());
    std::ofstream(SETTINGS_FILE, std::ios::binary) << settings.dump(2);
}

std::string AppTest::text(const fs::path& path) { return platform::path_to_utf8(path); }

fs::path AppTest::under(const std::string& utf8_relative) const {
    return folder / platform::utf8_to_path(utf8_relative);
}

std::string AppTest::settings_file_content() const { return testing_support::file_text(SETTINGS_FILE); }

App& AppTest::start(std::vector<PrinterInfo> printers, std::vector<std::string> arguments) {
    options.printer_query = [printers] { return printers; };
    app = start_program(*kit, arguments, options);
    port_text = field("FTP 포트").text();
    return *app;
}

std::vector<std::string> AppTest::pumped_log_lines() {
    pump_until([this] { return app->logs.empty(); }, 2s);
    toolkit().run_for(150ms);
    return lines_of(log_box().text());
}

bool AppTest::operation_buttons_enabled() {
    for (const char* text : {"추가", "수정", "삭제"})
        if (!button(text).enabled()) return false;
    return true;
}

void AppTest::wait_for_run_end(std::chrono::milliseconds limit) {
    ASSERT_TRUE(pump_until([this] { return operation_buttons_enabled(); }, limit))
        << "the operation buttons were not enabled again within " << testing_support::scaled(limit).count() << " ms";
}

bool AppTest::pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return toolkit().run_until(done, testing_support::scaled(limit));
}
