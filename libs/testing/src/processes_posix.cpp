#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "testing/processes.h"
#include "testing/file_text.h"

namespace testing_support {

namespace {

// A file of /proc/<pid>/; empty when the process has gone, even while it is read.
std::string proc_file(const std::filesystem::path& file) { return file_text(file); }

struct Status {
    char state = 0;
    long group = 0;
};

// From /proc/<pid>/stat: the fields after the name, which may hold spaces and parentheses.
std::optional<Status> status_of(const std::filesystem::path& process) {
    const std::string stat = proc_file(process / "stat");
    const auto end_of_name = stat.rfind(')');
    if (end_of_name == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(end_of_name + 1));
    Status status;
    long parent = 0;
    if (!(fields >> status.state >> parent >> status.group)) return std::nullopt;
    return status;
}

bool runs(const Status& status) { return status.state != 'Z' && status.state != 'X'; }

}  // namespace

bool process_alive(long pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    // A killed grandchild stays a zombie until init reaps it.
    auto status = status_of("/proc/" + std::to_string(pid));
    return !status || runs(*status);
}

std::vector<RunningProcess> running_processes() {
    std::vector<RunningProcess> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        auto status = status_of(entry.path());
        if (!status || !runs(*status)) continue;
        RunningProcess process;
        process.pid = std::stol(name);
        process.group = status->group;
        process.command_line = proc_file(entry.path() / "cmdline");
        if (!process.command_line.empty() && process.command_line.back() == '\0') process.command_line.pop_back();
        for (char& c : process.command_line)
            if (c == '\0') c = ' ';
        found.push_back(std::move(process));
    }
    return found;
}

}  // namespace testing_support
