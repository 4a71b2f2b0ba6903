// The browser as a Windows child. The C runtime of the browser finds its descriptors 3
// and 4 in the inherited-handle block of STARTUPINFO (lpReserved2), the way a C runtime
// parent passes extra descriptors; newer builds also read --remote-debugging-io-pipes.
// Only the two pipe ends are inherited (PROC_THREAD_ATTRIBUTE_HANDLE_LIST), and the
// browser runs in a job object so that a kill also ends its helper processes.

#include "browser_process.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "browser/browser.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/text.h"
#include "platform/unique_handle_win.h"

namespace browser::detail {
namespace {

using Handle = platform::UniqueWinHandle;

class PipeTransport final : public Transport {
public:
    PipeTransport(Handle to_browser, Handle from_browser)
        : to_browser_(std::move(to_browser)), from_browser_(std::move(from_browser)) {}

    void send(const std::string& message) override {
        std::lock_guard lock(send_mutex_);
        if (!to_browser_.get()) throw std::runtime_error("the pipe to the browser is closed");
        std::string framed = message;
        framed.push_back('\0');
        std::size_t done = 0;
        while (done < framed.size()) {
            DWORD written = 0;
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(framed.size() - done, 1 << 20));
            if (!WriteFile(to_browser_.get(), framed.data() + done, chunk, &written, nullptr))
                throw std::runtime_error("cannot write to the browser: " + platform::last_system_error_text());
            done += written;
        }
    }

    std::optional<std::string> receive() override {
        char chunk[65536];
        for (;;) {
            if (auto message = splitter_.next()) return message;
            DWORD n = 0;
            if (!ReadFile(from_browser_.get(), chunk, sizeof chunk, &n, nullptr) || n == 0) return std::nullopt;
            splitter_.append(chunk, n);
        }
    }

    void close_sending() override {
        std::lock_guard lock(send_mutex_);
        to_browser_.reset();
    }

private:
    std::mutex send_mutex_;
    Handle to_browser_;
    Handle from_browser_;
    MessageSplitter splitter_;
};

class WindowsBrowserProcess final : public BrowserProcess {
public:
    WindowsBrowserProcess(Handle process, Handle job, DWORD id)
        : process_(std::move(process)), job_(std::move(job)), id_(id) {}
    ~WindowsBrowserProcess() override {
        if (!wait_for_exit(std::chrono::milliseconds(0))) {
            kill();
            wait_for_exit(std::chrono::milliseconds(2000));
        }
    }

    bool wait_for_exit(std::chrono::milliseconds limit) override {
        if (WaitForSingleObject(process_.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return false;
        ended_ = true;
        // Helpers that outlive the browser end with the job.
        if (job_.get()) TerminateJobObject(job_.get(), 1);
        return true;
    }

    void kill() override {
        if (job_.get()) TerminateJobObject(job_.get(), 1);
        TerminateProcess(process_.get(), 1);
    }

    bool kill_reaches_helpers() const override { return job_.get() != nullptr; }

    int id() const override { return static_cast<int>(id_); }

    std::string exit_description() const override {
        DWORD code = 0;
        if (!GetExitCodeProcess(process_.get(), &code) || code == STILL_ACTIVE) return "still running";
        return "exited with status " + std::to_string(code);
    }

private:
    Handle process_;
    Handle job_;
    DWORD id_;
    bool ended_ = false;
    ProcessRegistration registration_{this};
};

// The C runtime's layout: descriptor count, one flag byte per descriptor, one handle per
// descriptor (unaligned).
std::vector<BYTE> crt_handle_block(HANDLE fd3, HANDLE fd4) {
    constexpr int COUNT = 5;
    constexpr BYTE FOPEN = 0x01, FPIPE = 0x08;
    std::vector<BYTE> block(sizeof(int) + COUNT * (1 + sizeof(HANDLE)));
    int count = COUNT;
    std::memcpy(block.data(), &count, sizeof count);
    BYTE* flags = block.data() + sizeof(int);
    BYTE* handles = flags + COUNT;
    HANDLE values[COUNT] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, fd3, fd4};
    for (int i = 0; i < COUNT; ++i) {
        flags[i] = i >= 3 ? (FOPEN | FPIPE) : 0;
        std::memcpy(handles + i * sizeof(HANDLE), &values[i], sizeof(HANDLE));
    }
    return block;
}

std::pair<Handle, Handle> make_pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0))
        throw Error("cannot create the browser's pipe: " + platform::last_system_error_text());
    Handle r(read_end), w(write_end);
    // Our own end stays in this process.
    SetHandleInformation(child_reads ? w.get() : r.get(), HANDLE_FLAG_INHERIT, 0);
    return {std::move(r), std::move(w)};
}

std::string handle_number(HANDLE h) { return std::to_string(reinterpret_cast<std::uintptr_t>(h)); }

// This process's environment block less the named variables (names compare without
// regard to case, as Windows does); empty when nothing is to be removed.
std::vector<wchar_t> environment_without(const std::vector<std::string>& removed) {
    std::vector<wchar_t> block;
    if (removed.empty()) return block;
    std::vector<std::wstring> names;
    for (const auto& name : removed) names.push_back(platform::to_wide(name));
    struct Strings {
        wchar_t* p;
        ~Strings() { if (p) FreeEnvironmentStringsW(p); }
    } strings{GetEnvironmentStringsW()};
    for (const wchar_t* entry = strings.p; entry && *entry; entry += wcslen(entry) + 1) {
        std::wstring_view text(entry);
        // Entries such as "=C:=C:\dir" keep their leading '=' as part of the name.
        std::wstring_view name = text.substr(0, text.find(L'=', 1));
        bool drop = false;
        for (const auto& n : names)
            drop = drop || CompareStringOrdinal(name.data(), static_cast<int>(name.size()), n.data(),
                                                static_cast<int>(n.size()), TRUE) == CSTR_EQUAL;
        if (!drop) block.insert(block.end(), entry, entry + text.size() + 1);
    }
    block.push_back(L'\0');
    if (block.size() == 1) block.push_back(L'\0');  // an empty block still ends with two NULs
    return block;
}

}  // namespace

SpawnedBrowser spawn_browser(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                             const std::filesystem::path& /*scratch_folder: Edge keeps its scratch files in the profile*/,
                             const std::vector<std::string>& removed_environment) {
    auto [browser_reads, we_write] = make_pipe(true);
    auto [we_read, browser_writes] = make_pipe(false);

    std::vector<std::string> all_arguments = arguments;
    // Edge started by an elevated program starts itself again unelevated and ends the first
    // process, and with it the pipe; this keeps it at the rights it was started with.
    all_arguments.push_back("--do-not-de-elevate");
    all_arguments.push_back("--remote-debugging-io-pipes=" + handle_number(browser_reads.get()) + "," +
                            handle_number(browser_writes.get()));
    std::wstring command_line =
        platform::to_wide(platform::windows_command_line(platform::to_utf8(executable.wstring()), all_arguments));

    HANDLE inherited[2] = {browser_reads.get(), browser_writes.get()};
    SIZE_T list_size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<BYTE> list_memory(list_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size))
        throw Error("cannot prepare the browser's start: " + platform::last_system_error_text());
    struct ListGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListGuard() { DeleteProcThreadAttributeList(list); }
    } guard{attributes};
    if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                   nullptr, nullptr))
        throw Error("cannot prepare the browser's start: " + platform::last_system_error_text());

    std::vector<BYTE> crt_block = crt_handle_block(browser_reads.get(), browser_writes.get());
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.cbReserved2 = static_cast<WORD>(crt_block.size());
    startup.StartupInfo.lpReserved2 = crt_block.data();
    startup.lpAttributeList = attributes;

    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (job.get()) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    std::vector<wchar_t> environment = environment_without(removed_environment);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(executable.wstring().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                        environment.empty() ? nullptr : environment.data(), nullptr, &startup.StartupInfo, &info))
        throw Error("cannot start the browser " + platform::to_utf8(executable.wstring()) + ": " + platform::last_system_error_text());
    Handle thread(info.hThread);
    Handle process(info.hProcess);
    if (job.get() && !AssignProcessToJobObject(job.get(), process.get())) job.reset();
    ResumeThread(thread.get());

    SpawnedBrowser spawned;
    spawned.process = std::make_unique<WindowsBrowserProcess>(std::move(process), std::move(job), info.dwProcessId);
    browser_reads.reset();
    browser_writes.reset();
    spawned.transport = std::make_unique<PipeTransport>(std::move(we_write), std::move(we_read));
    return spawned;
}

bool sandbox_needs_disabling() { return false; }

}  // namespace browser::detail
