#pragma once
// The simulated device's web server: its administration pages, its address book and
// endpoints for tests and the demo: GET /state (the device's state as JSON), POST /reset
// (back to the seed, sessions and counters cleared) and POST /send-scan?entry=NAME (scan
// a page and store it on the entry's FTP server).

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "address_book.h"
#include "device_options.h"
#include "https_mode.h"
#include "sessions.h"

namespace httplib {
class Server;
}

class DeviceServer {
public:
    // With an HTTPS mode other than none, the pages are served over TLS with its certificate.
    explicit DeviceServer(DeviceOptions options, const HttpsMode& https = {});
    ~DeviceServer();

    // The entries the device starts with; POST /reset brings them back.
    void seed(std::vector<AddressBookEntry> entries);

    // Binds to 127.0.0.1 (port 0: any free port) and returns the port; throws on failure.
    int bind(int port);
    // Serves until stop() is called from another thread (or a signal handler's thread).
    void serve();
    void stop();

    nlohmann::json state() const;

private:
    void add_routes();

    DeviceOptions options;
    AddressBook book;
    std::vector<AddressBookEntry> seed_entries;
    Sessions sessions;
    std::unique_ptr<httplib::Server> server;
    std::atomic<int> logins{0};
    std::atomic<int> failed_logins{0};
    std::atomic<int> logouts{0};
    mutable std::mutex scans_mutex;
    nlohmann::json scans = nlohmann::json::array();
};
