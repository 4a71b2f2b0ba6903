#include "simulated_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include <httplib.h>

extern char** environ;

namespace {

constexpr auto START_TIME_LIMIT = std::chrono::seconds(10);
constexpr auto STOP_TIME_LIMIT = std::chrono::seconds(5);

std::filesystem::path new_seed_path() {
    std::random_device random;
    return std::filesystem::temp_directory_path() /
           ("device-simulator-seed-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".json");
}

// Reads the simulator's first stdout line, "listening on 127.0.0.1:PORT".
int read_port(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + START_TIME_LIMIT;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("device simulator did not report its port within 10 s");
        char chunk[256];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) throw std::runtime_error("device simulator exited before it listened: " + line);
        line.append(chunk, static_cast<std::size_t>(got));
    }
    const auto colon = line.rfind(':');
    if (line.rfind("listening on 127.0.0.1:", 0) != 0 || colon == std::string::npos)
        throw std::runtime_error("device simulator said: " + line);
    return std::stoi(line.substr(colon + 1));
}

}  // namespace

SimulatedDevice::SimulatedDevice(const nlohmann::json& seed, const std::vector<std::string>& arguments)
    : seed_file(new_seed_path()) {
    std::ofstream(seed_file) << seed.dump();
    std::vector<std::string> argv_text = {DEVICE_SIMULATOR_PATH, "--port", "0", "--seed", seed_file.string()};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for the device simulator");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (failed != 0) {
        ::close(out[0]);
        std::filesystem::remove(seed_file);
        throw std::runtime_error(std::string("cannot start the device simulator ") + DEVICE_SIMULATOR_PATH);
    }
    try {
        bound_port = read_port(out[0]);
    } catch (...) {
        ::close(out[0]);
        end_child();
        throw;
    }
    ::close(out[0]);
}

SimulatedDevice::~SimulatedDevice() { end_child(); }

void SimulatedDevice::end_child() {
    if (child > 0) {
        ::kill(child, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + STOP_TIME_LIMIT;
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        child = -1;
    }
    std::error_code ignored;
    std::filesystem::remove(seed_file, ignored);
}

std::string SimulatedDevice::url() const { return "http://127.0.0.1:" + std::to_string(bound_port) + "/"; }

nlohmann::json SimulatedDevice::state() const {
    httplib::Client client("127.0.0.1", bound_port);
    const auto response = client.Get("/state");
    if (!response || response->status != 200) throw std::runtime_error("device simulator gave no state");
    return nlohmann::json::parse(response->body);
}

nlohmann::json SimulatedDevice::send_scan(const std::string& entry_name) const {
    httplib::Client client("127.0.0.1", bound_port);
    client.set_read_timeout(15, 0);
    const auto response = client.Post(("/send-scan?entry=" + httplib::detail::encode_query_param(entry_name)).c_str());
    if (!response) throw std::runtime_error("device simulator did not answer /send-scan");
    return nlohmann::json::parse(response->body);
}

nlohmann::json SimulatedDevice::entry(const std::string& name) const {
    for (const auto& entry : state().at("entries"))
        if (entry.at("name") == name) return entry;
    return nullptr;
}
