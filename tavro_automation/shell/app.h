#pragma once
// The main program's one application object: all of Tavro's state and its handlers.
// It speaks only to the GUI toolkit's interface (gui/), never to a backend, so the
// same App runs in the real window and in the headless tests.
//
// Its operations live in files by topic:
//   shell/app.cpp              constructor, log channel
//   shell/app_activation.cpp   activation listener
//   shell/app_tray.cpp         tray icon, show, hide, quit
//   shell/app_receiver.cpp     the embedded FTP receiver's start, stop, folder choice
//   shell/app_arrival.cpp      the tray notice of an arriving scan
//   shell/app_address.cpp      the PC's own address: its probe and what follows it
//   shell/app_form.cpp         the form's values and handlers (its layout: window/form_layout.h)
//   shell/app_run_request.cpp  the operation buttons' run request (its checks:
//                              window/run_request_checks.h)

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "automation/automate.h"
#include "automation/run_values.h"
#include "environment/printers.h"
#include "environment/settings.h"
#include "gui/toolkit.h"
#include "platform/call_fence.h"
#include "shell/log_queue.h"
#include "window/form_values.h"

class AddressChangeSource;
class ArrivalNotices;
class EmbeddedReceiver;
class LoopbackListener;
namespace tray {
class TrayIcon;
struct TrayIconOptions;
}

// What differs between the program and its tests. The program uses the defaults;
// tests use a free port, a stand-in printer list, a loopback device host and a
// headless browser, so they never touch port 21 or the default device.
struct AppOptions {
    // Text of the "FTP 포트" field at start, so also the receiver's first port.
    std::string startup_port = "21";
    // Tests: the receiver's first start takes a port that the system picks, and the
    // "FTP 포트" field then shows it, so a test never names a port that another program
    // may take first.
    bool system_picks_startup_port = false;
    // The printer query; empty: installed_printers().
    std::function<std::vector<PrinterInfo>()> printer_query;
    // The default device: the host that current_ip() routes towards and, when no printer
    // is listed, the device address "http://{host}". Empty: DEFAULT_DEVICE_HOST (DEFAULT_URL).
    std::string device_host;
    // The local address on the route to a host; empty: current_ip.
    std::function<std::string(const std::string& host)> local_address_towards;
    // Whether an IPv4 address is one of this PC's own; empty: is_own_address.
    std::function<bool(const std::string& address)> is_own_address;
    // How each run starts its browser.
    VisitOptions visit_options;
    // The device visit of a run; empty: automate(values, log, visit_options).
    std::function<void(const RunValues&, const LogCallback&)> visit;
    // Port of the activation listener; empty: ACTIVATION_PORT. 0 binds any free port
    // (read it from activation_socket->port()).
    std::optional<std::uint16_t> activation_port;
    // Makes the tray icon; empty: the platform's own (tray::make_native_tray_icon).
    // Tests hand in a tray::HeadlessTrayIcon.
    std::function<std::shared_ptr<tray::TrayIcon>(tray::TrayIconOptions)> make_tray_icon;
    // At most one tray notice of arriving scans per this time (app_arrival.cpp).
    std::chrono::milliseconds arrival_notice_gap = std::chrono::seconds(5);
    // Opens the receive folder when a notice is clicked; empty: the file manager.
    std::function<void(const std::filesystem::path&)> open_folder;
    // Watches this PC's addresses while Tavro runs; empty: watch_address_changes. Tests
    // hand in a stand-in whose word they give.
    std::function<std::unique_ptr<AddressChangeSource>(std::function<void()> on_change)> watch_addresses;
};

class App {
public:
    // Runs on the GUI thread before the main loop: builds the form into the window,
    // starts the receiver and the activation listener, and schedules the log pump and
    // the tray icon.
    explicit App(gui::Window& root, AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Log channel. write_log: any thread, never blocks or fails. read_logs: GUI thread;
    // drains the queue into the log box and schedules its next pass 100 ms later.
    void write_log(const std::string& message);
    void read_logs();
    // write_log for other threads, which may go on after the App: a line that comes once
    // the App's destructor has begun goes nowhere.
    LogCallback log_callback();

    // Nothing runs for a destroyed App (the program never destroys it; tests do, with
    // threads, timers and posted calls still under way). while_alive: the call, to be run
    // on the GUI thread (a timer, a post), which does nothing once the App is gone.
    // gui_poster: a post for other threads, through the toolkit, as while_alive; it holds
    // no reference to the App, so a thread may keep it past the App's end.
    gui::Callback while_alive(gui::Callback call) const;
    std::function<void(gui::Callback)> gui_poster() const;

    // Activation channel (app_activation.cpp).
    void start_activation_server();
    // The listener thread's body; it holds its own reference to the listening socket,
    // so quit_app can close and drop activation_socket at any moment. It reaches the App
    // only by posting `show` (gui_poster), since the App may go while it waits.
    static void activation_loop(std::shared_ptr<LoopbackListener> listener,
                                const std::function<void(gui::Callback)>& post, const gui::Callback& show);

    // Window visibility and quitting (app_tray.cpp). GUI thread.
    void start_tray();
    void show_window();
    void close();
    void quit_app();
    // Whether a tray icon is there to bring a hidden window back and to quit from.
    bool tray_usable() const;
    // The first hide by the close button shows a tray notice of where Tavro goes on.
    void tell_where_hidden_tavro_runs();

    // The PC's own address (app_address.cpp). GUI thread.
    std::string local_address_towards(const std::string& host) const;
    // The host that current_ip() routes towards when no printer is chosen.
    std::string default_device_host() const;
    // This PC's address on the route to printer `index` when it is listed with an IPv4
    // address; empty otherwise.
    std::string route_to_printer(int index) const;
    // The FTP server field's preset: the route to the chosen printer, else to the
    // default device.
    std::string address_towards_device() const;
    // After the receiver's start, and again a few seconds after the system says the
    // addresses changed: one log line when the stored server is an IPv4 address that
    // this PC no longer holds, so the user knows to modify the device's entry. Each
    // change is told once.
    void note_address_change();
    void watch_addresses();
    void on_address_change();
    void check_addresses_again();
    // Whether the text is an IPv4 address that this PC holds now.
    bool holds_address(const std::string& address) const;
    // False when this change was told already; remembers it otherwise.
    bool first_note_of(const std::string& change);
    // With the device's entry of the last successful 추가 or 수정 remembered, the change
    // can be repaired: the tray notice invites it once the icon is there, and its click
    // fills the form for a 수정 of that entry with the new address and asks the question.
    struct AddressRepair {
        std::string device_url, entry_name, new_address;
    };
    std::optional<AddressRepair> address_repair;
    // The notice, and the tray menu's item "복합기 주소록 고치기" while the repair waits.
    void offer_address_repair();
    void withdraw_address_repair();
    void repair_address();
    // After the user picks a printer: an FTP server field that still holds what the
    // program put there takes the address on the route to the printer.
    void follow_printer_route();

    // The form (app_form.cpp).
    void build_ui();
    void on_printer_selected();
    void select_operation(const std::string& operation);
    void toggle_login_fields();
    void toggle_ftp_fields();

    // The run request (app_run_request.cpp).
    void start_operation(const std::string& operation);
    // confirmed: the question was asked already (the repair of an address change).
    void start(bool confirmed = false);
    // The question "'{entry_name}' 주소록을 {operation}하시겠습니까?"; true on yes.
    bool confirm_run(const std::string& entry_name, const std::string& operation);
    // What the worker thread is given: all it reaches of the App, which may be destroyed
    // while the visit runs (log, ask and post are fenced, the rest are copies).
    struct WorkerReach {
        LogCallback log;
        // The tests' stand-in for the visit; empty: automate with visit_options.
        std::function<void(const RunValues&, const LogCallback&)> visit;
        VisitOptions visit_options;
        // A yes/no question asked on the GUI thread; true on yes, false once the App is gone.
        std::function<bool(const std::string& title, const std::string& text)> ask;
        std::function<void(gui::Callback)> post;
        // Posted when the visit has ended: whether it succeeded, and what of the record the
        // next start needs (no passwords). GUI thread.
        std::function<void(bool succeeded, const RunValues& done)> finished;
    };
    static void worker(RunValues values, WorkerReach reach);
    void set_operation_buttons_enabled(bool enabled);
    // A visit that ended with its success line: what the device's entry now holds is
    // remembered for the next start (GUI thread, posted by the worker).
    void remember_successful_run(const RunValues& values);
    // Saves the settings map; a failure gets one log line that says why and what to do,
    // and the map keeps its values for the next save. True when saved.
    bool save_settings_or_say_why();

    // The embedded FTP receiver (app_receiver.cpp). GUI thread.
    void start_embedded_ftp(bool system_picks_port = false);
    void stop_embedded_ftp();
    void choose_ftp_folder();
    // The folder "찾기" chose, stored in the settings at once.
    void remember_receive_folder(const std::string& folder);
    // Before 추가 or 수정: a receiver on the given port, restarted there when it listens
    // elsewhere or not at all. False, with the receiver's failure line, when the port
    // cannot be had; the receiver then goes on as it was.
    bool receiver_follows_port(const std::string& port_text);
    // The port of the last successful 추가 or 수정 (settings key ftp_port), which the
    // field and the receiver start from; empty when none is stored or it is no port.
    std::optional<std::string> remembered_ftp_port() const;
    void remember_ftp_port(const std::string& port_text);
    // A receiver not yet started, whose arrivals reach notify_arrival on the GUI thread.
    std::unique_ptr<EmbeddedReceiver> make_receiver();
    // The printers the receiver lets in first: the installed printers' addresses and the
    // host of the device of the last successful 추가 or 수정.
    std::vector<std::string> known_printer_hosts() const;
    // A scan was stored (app_arrival.cpp). GUI thread.
    void notify_arrival(const std::string& file_name, const std::filesystem::path& folder);

    // --- state, as the constructor leaves it ---
    // Closed first when the App goes (log_callback, while_alive, gui_poster).
    const std::shared_ptr<platform::CallFence> alive = std::make_shared<platform::CallFence>();
    gui::Window& root;
    gui::Toolkit& toolkit;
    const AppOptions options;
    LogQueue logs;
    FormValues vars;
    SettingsMap settings;
    std::vector<PrinterInfo> printers;
    // The running receiver, or empty. It owns its serving thread (no separate ftp_thread).
    std::unique_ptr<EmbeddedReceiver> ftp_server;
    std::shared_ptr<tray::TrayIcon> tray_icon;
    std::shared_ptr<LoopbackListener> activation_socket;
    std::shared_ptr<ArrivalNotices> arrival_notices;  // made at the first arrival
    // The system's word of address changes; each word counts, so that only the last of
    // a burst leads to a check. The change told last, as "{stored} → {new}".
    std::unique_ptr<AddressChangeSource> address_watch;
    unsigned address_changes = 0;
    std::string noted_address_change;

    // --- the form's widgets and values (build_ui) ---
    std::string printer_var;
    gui::ComboBox* printer_combo = nullptr;
    gui::Field* recent_ftp_server = nullptr;
    // The FTP server text the program last put into the field (the preset, then each
    // printer's route); the field differs from it once the user has typed into it.
    std::string ftp_server_by_program;
    gui::CheckBox* login_custom = nullptr;
    gui::Grid* login_frame = nullptr;
    gui::Field* login_id = nullptr;
    gui::Field* login_password = nullptr;
    gui::CheckBox* ftp_custom = nullptr;
    gui::Grid* ftp_frame = nullptr;
    gui::Field* ftp_user = nullptr;
    gui::Field* ftp_password = nullptr;
    // In the order "추가", "수정", "삭제".
    std::vector<std::pair<std::string, gui::Button*>> operation_buttons;
    gui::TextBox* log_text = nullptr;
};
