// device-simulator: the web administration pages and address book of an office printer,
// for tests and the demo. Listens on 127.0.0.1 only; prints "listening on 127.0.0.1:PORT"
// as its first line and serves until SIGTERM or SIGINT.
//
//   device-simulator [--port 0] [--seed FILE.json] [--admin-id admin] [--delay-ms 0]
//                    [--no-modify-alert] [--confirm-on-top] [--no-delete-confirm]
//                    [--address-book-link TEXT] [--refuse-add TEXT] [--refuse-modify TEXT]
//                    [--refuse-delete TEXT] [--refusal-shown page|alert|address-book]
//                    [--allow-duplicates] [--forget-additions]
//                    [--login-failure form|alert|home]
//                    [--maxlength FIELD=N ...]
//                    [--https redirect|only --https-certificate PEM --https-key PEM]
// The administrator's password comes from DEVICE_SIMULATOR_ADMIN_PASSWORD (or the seed).
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <map>
#include <thread>

#include <CLI/CLI.hpp>

#include "device_server.h"

namespace {

// Reads {"device": {...options...}, "entries": [{...}, ...]}; throws naming the file.
void load_seed(const std::string& file, DeviceOptions& options, std::vector<AddressBookEntry>& entries) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read seed file " + file);
    try {
        const auto seed = nlohmann::json::parse(in);
        if (seed.contains("device")) apply_device_options(seed.at("device"), options);
        for (const auto& entry : seed.value("entries", nlohmann::json::array())) entries.push_back(entry_from_json(entry));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error("seed file " + file + " is not valid: " + e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Simulated office printer: web administration pages, address book, scan to FTP folder"};
    int port = 0;
    std::string seed_file;
    DeviceOptions cli;
    std::optional<std::string> admin_id;
    std::optional<int> delay_ms;
    std::optional<std::string> address_book_link;
    std::optional<std::string> refuse_add, refuse_modify, refuse_delete, login_failure, refusal_shown;
    std::vector<std::string> maxlength;
    bool no_modify_alert = false, confirm_on_top = false, no_delete_confirm = false, allow_duplicates = false,
         forget_additions = false;
    app.add_option("--port", port, "TCP port on 127.0.0.1 (0: any free port)")->check(CLI::Range(0, 65535));
    app.add_option("--seed", seed_file, "JSON file with device options and address-book entries")->check(CLI::ExistingFile);
    app.add_option("--admin-id", admin_id, "administrator's login ID (default admin)");
    app.add_option("--delay-ms", delay_ms, "show every page's content this late, like a slow device")->check(CLI::Range(0, 60000));
    app.add_flag("--no-modify-alert", no_modify_alert, "the modify wizard raises no alert");
    app.add_flag("--confirm-on-top", confirm_on_top, "the modify wizard's last page opens on the top-level page");
    app.add_flag("--no-delete-confirm", no_delete_confirm, "delete without asking");
    app.add_option("--address-book-link", address_book_link, "text of the address book's link (default 주소록)");
    HttpsMode https;
    std::string https_kind = "none";
    app.add_option("--https", https_kind, "none, redirect (http:// redirects to https://) or only (https:// only)")
        ->check(CLI::IsMember({"none", "redirect", "only"}));
    app.add_option("--https-certificate", https.certificate_file, "the certificate (PEM) of the https:// pages");
    app.add_option("--https-key", https.key_file, "its private key (PEM)");
    app.add_option("--https-redirect-host", https.redirect_host, "the host the redirect names (default 127.0.0.1)");
    app.add_option("--refuse-add", refuse_add, "refuse every addition with a page that shows TEXT");
    app.add_option("--refuse-modify", refuse_modify, "refuse every modification with a page that shows TEXT");
    app.add_option("--refuse-delete", refuse_delete, "refuse every deletion with a page that shows TEXT");
    app.add_option("--refusal-shown", refusal_shown,
                   "how a refused save is shown: page (a page of its own), alert (the address book with the text "
                   "in an alert) or address-book (the address book with the text above the list)")
        ->check(CLI::IsMember({"page", "alert", "address-book"}));
    app.add_flag("--allow-duplicates", allow_duplicates, "take a second entry of a name that is already there");
    app.add_flag("--forget-additions", forget_additions, "answer an addition with the address book but store nothing");
    app.add_option("--login-failure", login_failure,
                   "after a wrong password: form (the login form again), alert (the form again, the message in "
                   "an alert) or home (the start page, not logged in), each with the device's message")
        ->check(CLI::IsMember({"form", "alert", "home"}));
    app.add_option("--maxlength", maxlength, "FIELD=N: the wizards' input named FIELD declares maxlength N (repeatable)")
        ->check([](const std::string& text) {
            const auto equals = text.find('=');
            return equals == std::string::npos || equals == 0 ||
                           text.find_first_not_of("0123456789", equals + 1) != std::string::npos ||
                           equals + 1 == text.size()
                       ? std::string("expected FIELD=N")
                       : std::string();
        });
    CLI11_PARSE(app, argc, argv);
    https.kind = https_kind == "redirect" ? HttpsMode::Kind::redirect
                 : https_kind == "only"   ? HttpsMode::Kind::only
                                          : HttpsMode::Kind::none;

    DeviceOptions options;
    if (const char* password = std::getenv("DEVICE_SIMULATOR_ADMIN_PASSWORD")) options.admin_password = password;
    std::vector<AddressBookEntry> entries;
    try {
        if (!seed_file.empty()) load_seed(seed_file, options, entries);
    } catch (const std::exception& e) {
        std::cerr << "device-simulator: " << e.what() << "\n";
        return 2;
    }
    if (admin_id) options.admin_id = *admin_id;
    if (delay_ms) options.delay_ms = *delay_ms;
    if (no_modify_alert) options.modify_alert = false;
    if (confirm_on_top) options.confirm_on_top = true;
    if (no_delete_confirm) options.confirm_delete = false;
    if (address_book_link) options.address_book_link = *address_book_link;
    if (refuse_add) options.refuse_add = *refuse_add;
    if (refuse_modify) options.refuse_modify = *refuse_modify;
    if (refuse_delete) options.refuse_delete = *refuse_delete;
    if (refusal_shown) options.refusal_shown = *refusal_shown;
    if (allow_duplicates) options.allow_duplicates = true;
    if (forget_additions) options.forget_additions = true;
    if (login_failure) options.login_failure = *login_failure;
    for (const auto& limit : maxlength) {
        const auto equals = limit.find('=');
        options.maxlength[limit.substr(0, equals)] = std::stoi(limit.substr(equals + 1));
    }

    // Signals go to one thread that stops the server; the others never see them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<DeviceServer> server_holder;
    std::unique_ptr<HttpsRedirect> redirect;
    int bound = 0, https_port = 0;
    try {
        server_holder = std::make_unique<DeviceServer>(options, https);
        server_holder->seed(std::move(entries));
        if (https.kind == HttpsMode::Kind::redirect) {
            https_port = server_holder->bind(0);
            redirect = std::make_unique<HttpsRedirect>(https, https_port);
            bound = redirect->start(port);
        } else {
            bound = https_port = server_holder->bind(port);
        }
    } catch (const std::exception& e) {
        std::cerr << "device-simulator: " << e.what() << "\n";
        return 1;
    }
    DeviceServer& server = *server_holder;
    // The port to visit first; with HTTPS, the port of the https:// pages on a second line.
    std::printf("listening on 127.0.0.1:%d\n", bound);
    if (https.kind != HttpsMode::Kind::none) std::printf("https on 127.0.0.1:%d\n", https_port);
    std::fflush(stdout);

    std::thread([&server, stop_signals] {
        int received = 0;
        sigwait(&stop_signals, &received);
        server.stop();
    }).detach();
    server.serve();
    return 0;
}
