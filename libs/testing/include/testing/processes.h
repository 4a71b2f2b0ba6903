#pragma once
// For tests that check what processes a program leaves behind.

#include <string>
#include <vector>

namespace testing_support {

// Whether a process of that id still runs; a zombie, which runs no more, does not.
bool process_alive(long pid);

// Linux: a process that runs now, as /proc shows it.
struct RunningProcess {
    long pid = 0;
    long group = 0;            // its process group
    std::string command_line;  // arguments joined by spaces
};

// Linux: every process that runs now, zombies left out. One that ends while it is read
// is left out too.
std::vector<RunningProcess> running_processes();

}  // namespace testing_support
