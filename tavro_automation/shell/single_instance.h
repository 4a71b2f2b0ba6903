#pragma once
// One running Tavro per machine. The first instance holds a machine-wide lock for its
// whole life and listens on the activation channel (App::start_activation_server); a
// later start finds the lock, asks the first one to show its window and ends.

#include <cstdint>
#include <string>

// TCP port of the activation channel on 127.0.0.1.
constexpr std::uint16_t ACTIVATION_PORT = 51723;
// Machine-wide name of the instance lock (a named mutex on Windows, an abstract
// Unix socket name on Linux).
inline constexpr char INSTANCE_LOCK_NAME[] = "Global\\Tavro_Single_Instance";

// Where two instances meet: the lock's name and the activation port.
struct InstanceChannel {
    std::string lock_name = INSTANCE_LOCK_NAME;
    std::uint16_t port = ACTIVATION_PORT;
};

// The first step of the start. Takes the instance lock, held until the process ends
// (the system releases it however the process ends). Returns false when this is the
// first instance. Returns true when another instance holds the lock: this one has
// then sent "show" to it (1 second for connect and send; any failure is ignored) and
// the caller ends with exit status 0, creating nothing. Without an argument: the
// program's own channel; tests pass one of their own.
bool signal_running_instance();
bool signal_running_instance(const InstanceChannel& channel);

// The platform parts, in single_instance_win.cpp / single_instance_posix.cpp.
// True when this process now holds the lock, and also when the lock cannot be made at
// all (the start goes on as the first instance); false when another process holds it,
// also one this process may not open.
bool claim_instance_lock(const std::string& lock_name);
// Lets the running instance take the foreground when it shows its window (Windows;
// nothing elsewhere).
void allow_foreground_activation();
