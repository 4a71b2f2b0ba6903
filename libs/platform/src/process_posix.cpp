#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/process.h"
#include "platform/unique_fd_posix.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A file descriptor with one owner.
using Fd = platform::UniqueFd;

struct Pipe {
    Fd read;
    Fd write;
};

Pipe make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::strerror(errno));
    return {Fd(fds[0]), Fd(fds[1])};
}

std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(char* const* argv, int out, int err, int error_report, const char* folder) {
    ::setpgid(0, 0);  // its own process group, so a time-out ends the whole tree
    int null_fd = ::open("/dev/null", O_RDWR);
    ::dup2(null_fd, 0);
    ::dup2(out >= 0 ? out : null_fd, 1);
    ::dup2(err >= 0 ? err : null_fd, 2);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::fcntl(error_report, F_SETFD, FD_CLOEXEC);
    if (folder && ::chdir(folder) != 0) {
        int e = errno;
        (void)!::write(error_report, &e, sizeof e);
        ::_exit(127);
    }
    // The child starts clean: this program ignores SIGPIPE for itself (its sockets) and
    // a thread of it may block signals for a moment; neither is the child's to inherit.
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    ::sigaction(SIGPIPE, &by_default, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(argv[0], argv);
    int e = errno;
    (void)!::write(error_report, &e, sizeof e);
    ::_exit(127);
}

// The child's exec outcome: 0 when exec succeeded (the pipe closed empty).
int read_exec_error(Fd& report) {
    int e = 0;
    ssize_t n;
    do { n = ::read(report.get(), &e, sizeof e); } while (n < 0 && errno == EINTR);
    return n == sizeof e ? e : 0;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const ProcessOptions& options) {
    ProcessResult result;
    try {
        Pipe out, err;
        if (options.capture_output) {
            out = make_pipe();
            err = make_pipe();
        }
        Pipe report = make_pipe();
        auto argv = argv_of(program, arguments);
        std::string folder = options.working_folder.string();

        pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error(std::strerror(errno));
        if (pid == 0) {
            exec_child(argv.data(), out.write ? out.write.get() : -1, err.write ? err.write.get() : -1,
                       report.write.get(), folder.empty() ? nullptr : folder.c_str());
        }
        ::setpgid(pid, pid);
        out.write.reset();
        err.write.reset();
        report.write.reset();
        if (int e = read_exec_error(report.read)) {
            ::waitpid(pid, nullptr, 0);
            result.failure = program + ": " + std::strerror(e);
            return result;
        }
        result.started = true;

        const auto deadline = options.time_limit ? Clock::now() + *options.time_limit : Clock::time_point::max();
        int status = 0;
        bool exited = false;
        std::optional<Clock::time_point> drain_until;  // after exit, a grandchild may hold the pipes
        char buffer[65536];
        while (true) {
            if (!exited) {
                pid_t r = ::waitpid(pid, &status, WNOHANG);
                if (r == pid) {
                    exited = true;
                    drain_until = Clock::now() + std::chrono::milliseconds(200);
                }
            }
            bool open_pipes = out.read || err.read;
            if (exited && (!open_pipes || Clock::now() >= *drain_until)) break;
            auto now = Clock::now();
            if (!exited && now >= deadline) {
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                result.timed_out = true;
                return result;
            }
            pollfd fds[2];
            nfds_t count = 0;
            Fd* sources[2];
            std::string* sinks[2];
            if (out.read) { fds[count] = {out.read.get(), POLLIN, 0}; sources[count] = &out.read; sinks[count++] = &result.output; }
            if (err.read) { fds[count] = {err.read.get(), POLLIN, 0}; sources[count] = &err.read; sinks[count++] = &result.error_output; }
            auto until = exited ? *drain_until : std::min(deadline, now + std::chrono::milliseconds(50));
            auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
            if (count == 0) {
                ::usleep(static_cast<useconds_t>(std::min<long long>(wait_ms, 50) * 1000 + 1000));
                continue;
            }
            int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(wait_ms, 50)) + 1);
            if (ready < 0 && errno != EINTR) break;
            for (nfds_t i = 0; i < count && ready > 0; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) sinks[i]->append(buffer, static_cast<std::size_t>(n));
                else if (n == 0 || errno != EINTR) sources[i]->reset();
            }
        }
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& e) {
        result.failure = program + ": " + e.what();
    }
    return result;
}

void start_process(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_folder) {
    Pipe report = make_pipe();
    auto argv = argv_of(program, arguments);
    std::string folder = working_folder.string();
    // Twice forked, so the program is nobody's zombie and outlives its starter.
    pid_t middle = ::fork();
    if (middle < 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(errno));
    if (middle == 0) {
        ::setsid();
        pid_t child = ::fork();
        if (child < 0) {
            int e = errno;
            (void)!::write(report.write.get(), &e, sizeof e);
            ::_exit(127);
        }
        if (child == 0) exec_child(argv.data(), -1, -1, report.write.get(), folder.empty() ? nullptr : folder.c_str());
        ::_exit(0);
    }
    report.write.reset();
    ::waitpid(middle, nullptr, 0);
    if (int e = read_exec_error(report.read)) {
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(e));
    }
}

}  // namespace platform
