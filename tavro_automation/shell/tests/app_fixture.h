#pragma once
// An App in the headless toolkit, with everything that would reach outside the test
// replaced: the settings file in a private folder, a receiver port that the system picks
// instead of 21 (the "FTP 포트" field shows it), the given printer list, the local address
// probed towards 127.0.0.1, a headless tray icon and an activation listener on a free port.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gui/headless.h"
#include "shell/app.h"
#include "testing/temporary_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using gui::headless::HeadlessButton;
using gui::headless::HeadlessCheckBox;
using gui::headless::HeadlessComboBox;
using gui::headless::HeadlessField;
using gui::headless::HeadlessTextBox;
using gui::headless::HeadlessWindow;
using gui::headless::ShownDialog;

// The lines of a text, split at LF; a text that ends with LF has no empty last line.
std::vector<std::string> lines_of(const std::string& text);

class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the settings file before the start.
    void write_settings(const nlohmann::ordered_json& settings);
    // A path as the form shows it (UTF-8), and a path below the test's folder from UTF-8.
    static std::string text(const fs::path& path);
    fs::path under(const std::string& utf8_relative) const;
    std::string settings_file_content() const;

    // Starts the program as its entry point does (window, App, shown unless --startup).
    App& start(std::vector<PrinterInfo> printers = {}, std::vector<std::string> arguments = {});

    // Ends this program (App and toolkit), so that a case table can start the next one.
    void stop_program();

    gui::headless::HeadlessToolkit& toolkit() { return *kit; }
    HeadlessWindow& window() { return kit->window(); }
    HeadlessButton& button(const std::string& text) { return window().find<HeadlessButton>(text); }
    HeadlessField& field(const std::string& name) { return window().find<HeadlessField>(name); }
    HeadlessTextBox& log_box() { return window().find<HeadlessTextBox>("실행 로그"); }
    // The log box's lines once the pump has drained the queue.
    std::vector<std::string> pumped_log_lines();
    bool operation_buttons_enabled();
    // Pumps the loop until done() holds or the limit (scaled) passes; false then.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
    // Pumps the loop until the buttons are enabled again (a run has ended).
    void wait_for_run_end(std::chrono::milliseconds limit = 60s);

    // The local-address probe, stubbed: the address on the route to each host (none for
    // hosts not listed), and the hosts it was asked about. No test probes a real route
    // to anything but loopback.
    std::map<std::string, std::string> routes{{"127.0.0.1", "127.0.0.1"}};
    std::vector<std::string> probed_hosts;
    // The addresses this PC holds, as the address-change check sees them.
    std::set<std::string> own_addresses{"127.0.0.1"};

    std::unique_ptr<gui::headless::HeadlessToolkit> kit = std::make_unique<gui::headless::HeadlessToolkit>();
    std::unique_ptr<App> app;
    AppOptions options;
    testing_support::TemporaryFolder temporary{"tavro-app-test"};
    const fs::path& folder = temporary.path();  // private to this test
    std::string port_text;  // the "FTP 포트" field's text after start()
    fs::path receive_folder;

private:
    std::string saved_home;
    fs::path saved_settings_file;
};
