// The browser as a POSIX child: its DevTools pipe on descriptors 3 (it reads) and 4 (it
// writes), in a process group of its own so that a kill reaches its helpers too.

#include "browser_process.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "browser/browser.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/unique_fd_posix.h"

extern char** environ;

namespace browser::detail {
namespace {

// Our descriptors sit above the ones the child gets, so that dup2 always copies
// (and so clears close-on-exec) rather than finding the descriptor already in place.
constexpr int FIRST_PRIVATE_FD = 10;
// The longest TMPDIR under which the browser's socket still fits a socket path: 107
// bytes less the 46 of "/.org.chromium.Chromium.XXXXXX/SingletonSocket" (Edge's and
// Chrome's names are shorter).
constexpr std::size_t MAX_SCRATCH_PATH = 61;

using Descriptor = platform::UniqueFd;

// A pipe whose two ends are close-on-exec and above FIRST_PRIVATE_FD.
std::pair<Descriptor, Descriptor> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw Error("cannot create the browser's pipe: " + platform::last_system_error_text());
    Descriptor raw_read(fds[0]), raw_write(fds[1]);
    Descriptor read_end(::fcntl(raw_read.get(), F_DUPFD_CLOEXEC, FIRST_PRIVATE_FD));
    Descriptor write_end(::fcntl(raw_write.get(), F_DUPFD_CLOEXEC, FIRST_PRIVATE_FD));
    if (read_end.get() < 0 || write_end.get() < 0) throw Error("cannot create the browser's pipe: " + platform::last_system_error_text());
    return {std::move(read_end), std::move(write_end)};
}

class PipeTransport final : public Transport {
public:
    PipeTransport(Descriptor to_browser, Descriptor from_browser)
        : to_browser_(std::move(to_browser)), from_browser_(std::move(from_browser)) {}

    void send(const std::string& message) override {
        std::lock_guard lock(send_mutex_);
        if (to_browser_.get() < 0) throw std::runtime_error("the pipe to the browser is closed");
        std::string framed = message;
        framed.push_back('\0');
        // A browser that has gone would raise SIGPIPE; hold it back for this thread
        // and take the error instead.
        sigset_t pipe_signal, previous;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
        std::size_t done = 0;
        int failure = 0;
        while (done < framed.size()) {
            ssize_t n = ::write(to_browser_.get(), framed.data() + done, framed.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                failure = errno;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (failure == EPIPE) {
            timespec no_wait{};
            sigtimedwait(&pipe_signal, nullptr, &no_wait);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (failure != 0) throw std::runtime_error("cannot write to the browser: " + platform::system_error_text({failure, std::generic_category()}));
    }

    std::optional<std::string> receive() override {
        char chunk[65536];
        for (;;) {
            if (auto message = splitter_.next()) return message;
            ssize_t n = ::read(from_browser_.get(), chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return std::nullopt;
            splitter_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void close_sending() override {
        std::lock_guard lock(send_mutex_);
        to_browser_.reset();
    }

private:
    std::mutex send_mutex_;
    Descriptor to_browser_;
    Descriptor from_browser_;
    MessageSplitter splitter_;
};

// A thread of its own waits for the browser's end without reaping it (the pid and its
// process group stay ours while it is a zombie), then ends the helpers that outlive it
// and reaps it, all under the lock under which kill() signals: the group is signalled
// only while its leader is known to be unreaped, never a group that took its number.
class PosixBrowserProcess final : public BrowserProcess {
public:
    // Throws std::system_error when the waiting thread cannot start.
    explicit PosixBrowserProcess(pid_t pid) : pid_(pid), waiter_([this] { wait_for_end(); }) {}
    ~PosixBrowserProcess() override {
        kill();
        waiter_.join();
    }

    bool wait_for_exit(std::chrono::milliseconds limit) override {
        std::unique_lock lock(mutex_);
        return ended_.wait_for(lock, limit, [this] { return reaped_; });
    }

    void kill() override {
        std::lock_guard lock(mutex_);
        if (reaped_) return;
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
    }

    bool kill_reaches_helpers() const override { return true; }  // they share its process group

    int id() const override { return static_cast<int>(pid_); }

    std::string exit_description() const override {
        std::lock_guard lock(mutex_);
        if (!reaped_) return "still running";
        if (WIFEXITED(status_)) return "exited with status " + std::to_string(WEXITSTATUS(status_));
        if (WIFSIGNALED(status_)) return "killed by signal " + std::to_string(WTERMSIG(status_));
        return "ended";
    }

private:
    void wait_for_end() {
        siginfo_t info{};
        int waited;
        do {
            waited = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
        } while (waited != 0 && errno == EINTR);
        std::lock_guard lock(mutex_);
        if (waited == 0) {
            // Once killed the helpers run no more code, so the profile can be removed
            // as soon as a wait for the browser returns.
            ::kill(-pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            status_ = status;
        }
        // Without a child to wait for (reaped elsewhere) there is nothing left to signal.
        reaped_ = true;
        ended_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    const pid_t pid_;
    bool reaped_ = false;
    int status_ = 0;
    std::thread waiter_;
    ProcessRegistration registration_{this};
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&attributes_); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    posix_spawnattr_t* get() { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace

SpawnedBrowser spawn_browser(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                             const std::filesystem::path& scratch_folder,
                             const std::vector<std::string>& removed_environment) {
    auto [browser_reads, we_write] = make_pipe();
    auto [we_read, browser_writes] = make_pipe();

    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(actions.get(), browser_reads.get(), 3);
    posix_spawn_file_actions_adddup2(actions.get(), browser_writes.get(), 4);
    // Nothing else of ours: a descriptor some library left open across exec (a listening
    // socket, a file) would live on in a browser that outlives the program.
    posix_spawn_file_actions_addclosefrom_np(actions.get(), 5);

    SpawnAttributes attributes;
    posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(attributes.get(), 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(attributes.get(), &none);
    // The program ignores SIGPIPE for its own sockets; the browser gets it at its default.
    sigset_t by_default;
    sigemptyset(&by_default);
    sigaddset(&by_default, SIGPIPE);
    posix_spawnattr_setsigdefault(attributes.get(), &by_default);

    std::string program = executable.string();
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    auto removed = [&](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('='));
        return name == "TMPDIR" ||
               std::find(removed_environment.begin(), removed_environment.end(), name) != removed_environment.end();
    };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (!removed(*e)) environment.emplace_back(*e);
    // Chromium makes its singleton socket at TMPDIR/.org.chromium.Chromium.XXXXXX/SingletonSocket;
    // a socket's path has at most 107 bytes, and the browser aborts at launch beyond that.
    // A scratch folder too deep for it leaves the browser the system's temporary folder.
    if (scratch_folder.string().size() <= MAX_SCRATCH_PATH) environment.push_back("TMPDIR=" + scratch_folder.string());
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
    if (rc != 0) throw Error("cannot start the browser " + program + ": " + platform::system_error_text({rc, std::generic_category()}));

    SpawnedBrowser spawned;
    try {
        spawned.process = std::make_unique<PosixBrowserProcess>(pid);
    } catch (const std::system_error& e) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw Error("cannot start the browser " + program + ": no thread to wait for it: " + e.what());
    }
    // The child's ends close here, so that its exit shows as the end of our pipe.
    browser_reads.reset();
    browser_writes.reset();
    spawned.transport = std::make_unique<PipeTransport>(std::move(we_write), std::move(we_read));
    return spawned;
}

bool sandbox_needs_disabling() { return ::geteuid() == 0; }

}  // namespace browser::detail
