#pragma once
// A program started for a test, whose standard output is read line by line. The
// destructor ends it by its process id (SIGTERM, then SIGKILL after 5 s).

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class ChildProcess {
public:
    // argv[0] is the program's path. Throws std::runtime_error when it cannot start.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of its standard output, without the newline. Throws naming the
    // program when none comes within the limit or the program ends first.
    std::string read_line(std::chrono::milliseconds limit);
    pid_t pid() const { return child; }
    // Sends the signal and waits for the end (SIGKILL after 5 s): the exit code, or -1 when
    // a signal ended it. What it printed before stays readable.
    int end(int signal = SIGTERM);

private:
    std::string program;
    pid_t child = -1;
    int output = -1;
    std::string buffer;
};
