#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "testing/poll_until.h"
#include "testing/time_scale.h"

extern char** environ;

namespace {
constexpr auto STOP_TIME_LIMIT = std::chrono::seconds(5);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv_text) : program(argv_text.at(0)) {
    std::vector<std::string> copy = argv_text;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for " + program);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    output = pipe_ends[0];
    if (failed != 0) {
        child = -1;
        ::close(output);
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess() {
    end();
    if (output >= 0) ::close(output);
}

std::string ChildProcess::read_line(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + testing_support::scaled(limit);
    for (;;) {
        const auto newline = buffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{output, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error(program + " printed no line within " +
                                     std::to_string(testing_support::scaled(limit).count()) + " ms");
        char chunk[256];
        const ssize_t got = ::read(output, chunk, sizeof chunk);
        if (got <= 0) throw std::runtime_error(program + " ended before it printed a line: " + buffer);
        buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

int ChildProcess::end(int signal) {
    if (child <= 0) return -1;
    ::kill(child, signal);
    int status = 0;
    if (!testing_support::poll_until([&] { return ::waitpid(child, &status, WNOHANG) != 0; }, STOP_TIME_LIMIT)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    child = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
