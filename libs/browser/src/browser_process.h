#pragma once
// Starting the browser with its DevTools pipe, and ending it. Twins: _posix / _win.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "transport.h"

namespace browser::detail {

class BrowserProcess {
public:
    virtual ~BrowserProcess() = default;
    // True once the process has ended (within the limit).
    virtual bool wait_for_exit(std::chrono::milliseconds limit) = 0;
    // Ends the process and what it started, at once.
    virtual void kill() = 0;
    // Whether kill() reaches the helper processes too (not only the browser itself).
    virtual bool kill_reaches_helpers() const = 0;
    virtual int id() const = 0;
    // "exited with status 1", "killed by signal 9", or "still running".
    virtual std::string exit_description() const = 0;
};

// Keeps a live process in the list that end_all_browsers() ends. The derived process
// class holds one as its last member, so it is in the list only while fully built.
class ProcessRegistration {
public:
    explicit ProcessRegistration(BrowserProcess* process);
    ~ProcessRegistration();
    ProcessRegistration(const ProcessRegistration&) = delete;
    ProcessRegistration& operator=(const ProcessRegistration&) = delete;

private:
    BrowserProcess* process_;
};

struct SpawnedBrowser {
    std::unique_ptr<BrowserProcess> process;
    std::unique_ptr<Transport> transport;
};

// Starts the executable with the arguments, its DevTools pipe connected to the returned
// transport (POSIX: the browser reads fd 3 and writes fd 4; Windows: the same descriptors
// through the C runtime's inherited-handle block). The browser's scratch files go to
// scratch_folder (POSIX: its TMPDIR, when that path is short enough for the sockets
// Chromium makes below it), so that they go away with the profile even after a kill.
// The child inherits the environment less the variables named in removed_environment.
// Throws Error when it cannot start.
SpawnedBrowser spawn_browser(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                             const std::filesystem::path& scratch_folder,
                             const std::vector<std::string>& removed_environment = {});

// Chromium refuses to run as root with its sandbox on; only then is --no-sandbox passed.
bool sandbox_needs_disabling();

}  // namespace browser::detail
