#pragma once
// Starts the device simulator as a child process on a free loopback port, for tests.
// The destructor ends that process (by its id) and removes the seed file.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"

class SimulatedDevice {
public:
    // seed: {"device": {"admin_password": ..., "delay_ms": ..., ...}, "entries": [...]},
    // arguments: further options of the simulator (see device-simulator --help).
    // Throws std::runtime_error when it does not come up within 10 s.
    explicit SimulatedDevice(const nlohmann::json& seed = nlohmann::json::object(),
                             const std::vector<std::string>& arguments = {});
    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    int port() const { return bound_port; }
    std::string url() const;  // "http://127.0.0.1:PORT/"
    // With --https redirect|only: the port of its https:// pages, which the test
    // endpoints (state, send_scan) use too; 0 without.
    int https_port() const { return tls_port; }
    pid_t pid() const { return process->pid(); }

    nlohmann::json state() const;  // GET /state
    // POST /send-scan?entry=NAME: the device's answer, {"ok": true, "file": ...} or an error.
    nlohmann::json send_scan(const std::string& entry_name) const;
    // The entry of the state with that name, or null.
    nlohmann::json entry(const std::string& name) const;

private:
    std::filesystem::path seed_file;
    std::unique_ptr<ChildProcess> process;
    int bound_port = 0;
    int tls_port = 0;
};
