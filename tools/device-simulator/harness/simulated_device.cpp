#include "simulated_device.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <httplib.h>

#include "testing/temporary_folder.h"
#include "testing/time_scale.h"

namespace {

constexpr auto START_TIME_LIMIT = std::chrono::seconds(10);

std::filesystem::path new_seed_path() {
    return testing_support::unique_temporary_path("device-simulator-seed") += ".json";
}

}  // namespace

SimulatedDevice::SimulatedDevice(const nlohmann::json& seed, const std::vector<std::string>& arguments)
    : seed_file(new_seed_path()) {
    std::ofstream(seed_file) << seed.dump();
    std::vector<std::string> argv = {DEVICE_SIMULATOR_PATH, "--port", "0", "--seed", seed_file.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    try {
        process = std::make_unique<ChildProcess>(argv);
        const std::string line = process->read_line(START_TIME_LIMIT);
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) throw std::runtime_error("device simulator said: " + line);
        bound_port = std::stoi(line.substr(prefix.size()));
        if (std::find(arguments.begin(), arguments.end(), "--https") != arguments.end()) {
            const std::string https = process->read_line(START_TIME_LIMIT);
            const std::string https_prefix = "https on 127.0.0.1:";
            if (https.rfind(https_prefix, 0) != 0) throw std::runtime_error("device simulator said: " + https);
            tls_port = std::stoi(https.substr(https_prefix.size()));
        }
    } catch (...) {
        process.reset();
        std::filesystem::remove(seed_file);
        throw;
    }
}

SimulatedDevice::~SimulatedDevice() {
    process.reset();
    std::error_code ignored;
    std::filesystem::remove(seed_file, ignored);
}

std::string SimulatedDevice::url() const { return "http://127.0.0.1:" + std::to_string(bound_port) + "/"; }

namespace {

// The test endpoints, over TLS when the device serves its pages so (its certificate is
// its own: not checked here).
std::unique_ptr<httplib::Client> test_client(int port, int tls_port) {
    if (tls_port == 0) return std::make_unique<httplib::Client>("127.0.0.1", port);
    auto client = std::make_unique<httplib::Client>("https://127.0.0.1:" + std::to_string(tls_port));
    client->enable_server_certificate_verification(false);
    return client;
}

}  // namespace

nlohmann::json SimulatedDevice::state() const {
    auto client_holder = test_client(bound_port, tls_port);
    httplib::Client& client = *client_holder;
    const auto response = client.Get("/state");
    if (!response || response->status != 200) throw std::runtime_error("device simulator gave no state");
    return nlohmann::json::parse(response->body);
}

nlohmann::json SimulatedDevice::send_scan(const std::string& entry_name) const {
    auto client_holder = test_client(bound_port, tls_port);
    httplib::Client& client = *client_holder;
    client.set_read_timeout(testing_support::scaled(std::chrono::seconds(15)));
    const auto response = client.Post(("/send-scan?entry=" + httplib::detail::encode_query_param(entry_name)).c_str());
    if (!response) throw std::runtime_error("device simulator did not answer /send-scan");
    return nlohmann::json::parse(response->body);
}

nlohmann::json SimulatedDevice::entry(const std::string& name) const {
    const nlohmann::json current = state();
    for (const auto& entry : current.at("entries"))
        if (entry.at("name") == name) return entry;
    return nullptr;
}
