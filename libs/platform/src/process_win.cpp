#include <windows.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/process.h"
#include "platform/system_error.h"
#include "platform/text.h"
#include "platform/unique_handle_win.h"

namespace platform {
namespace {

// A kernel handle with one owner.
using Handle = platform::UniqueWinHandle;

// Reads a pipe to its end on a thread of its own, so a full pipe never blocks the child.
class PipeReader {
public:
    PipeReader(Handle read_end, std::string& sink)
        : pipe(std::move(read_end)), thread([this, &sink] {
              char buffer[65536];
              DWORD n = 0;
              while (ReadFile(pipe.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) sink.append(buffer, n);
          }) {}
    ~PipeReader() { if (thread.joinable()) thread.join(); }
    void join() { thread.join(); }
private:
    Handle pipe;
    std::thread thread;
};

struct InheritablePipe {
    Handle read;
    Handle write;  // inheritable: the child's end
};

InheritablePipe make_pipe() {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, &sa, 0)) throw std::runtime_error(last_system_error_text());
    SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
    return {Handle(r), Handle(w)};
}

Handle open_null() {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return Handle(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                              OPEN_EXISTING, 0, nullptr));
}

// Creates the process with exactly the given handles inherited and no console window.
PROCESS_INFORMATION create(const std::string& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder, HANDLE in, HANDLE out, HANDLE err,
                           DWORD extra_flags) {
    std::wstring command_line = to_wide(windows_command_line(program, arguments));
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = in;
    si.StartupInfo.hStdOutput = out;
    si.StartupInfo.hStdError = err;

    HANDLE handles[3] = {in, nullptr, nullptr};
    DWORD handle_count = 1;
    for (HANDLE h : {out, err}) {
        bool seen = false;
        for (DWORD i = 0; i < handle_count; ++i) seen = seen || handles[i] == h;
        if (!seen) handles[handle_count++] = h;
    }
    // Exactly these: a child started with plain inheritance would also get every
    // inheritable handle of the program (a socket another library made, say).
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::unique_ptr<char[]> storage(new char[size]);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size))
        throw std::runtime_error(program + ": cannot name the handles it inherits: " + last_system_error_text());
    struct ListGuard {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~ListGuard() { DeleteProcThreadAttributeList(list); }
    } guard{list};
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, handle_count * sizeof(HANDLE),
                                   nullptr, nullptr))
        throw std::runtime_error(program + ": cannot name the handles it inherits: " + last_system_error_text());
    si.lpAttributeList = list;

    std::wstring wide_folder = folder.empty() ? std::wstring() : folder.wstring();
    PROCESS_INFORMATION pi{};
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | extra_flags;
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
                        wide_folder.empty() ? nullptr : wide_folder.c_str(), &si.StartupInfo, &pi))
        throw std::runtime_error(program + ": " + last_system_error_text());
    return pi;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const ProcessOptions& options) {
    ProcessResult result;
    try {
        Handle null_device = open_null();
        InheritablePipe out, err;
        if (options.capture_output) {
            out = make_pipe();
            err = make_pipe();
        }
        // A job holds the child and all it starts, so a time-out ends the whole tree.
        Handle job(CreateJobObjectW(nullptr, nullptr));
        if (job) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
            SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
        PROCESS_INFORMATION pi =
            create(program, arguments, options.working_folder, null_device.get(),
                   options.capture_output ? out.write.get() : null_device.get(),
                   options.capture_output ? err.write.get() : null_device.get(), CREATE_SUSPENDED);
        Handle process(pi.hProcess), thread(pi.hThread);
        if (job) AssignProcessToJobObject(job.get(), process.get());
        ResumeThread(thread.get());
        result.started = true;
        out.write.reset();
        err.write.reset();

        std::unique_ptr<PipeReader> out_reader, err_reader;
        if (options.capture_output) {
            out_reader = std::make_unique<PipeReader>(std::move(out.read), result.output);
            err_reader = std::make_unique<PipeReader>(std::move(err.read), result.error_output);
        }
        DWORD wait_ms = options.time_limit ? static_cast<DWORD>(options.time_limit->count()) : INFINITE;
        if (WaitForSingleObject(process.get(), wait_ms) == WAIT_TIMEOUT) {
            if (job) TerminateJobObject(job.get(), 1);
            TerminateProcess(process.get(), 1);
            WaitForSingleObject(process.get(), 5000);
            result.timed_out = true;
        } else {
            DWORD code = 0;
            GetExitCodeProcess(process.get(), &code);
            result.exit_code = static_cast<int>(code);
        }
        // Whatever the child left running still holds the pipes: it goes with the job.
        job.reset();
        if (out_reader) out_reader->join();
        if (err_reader) err_reader->join();
        if (result.timed_out) {
            result.output.clear();
            result.error_output.clear();
        }
    } catch (const std::exception& e) {
        result.started = false;
        result.failure = e.what();
    }
    return result;
}

void start_process(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_folder) {
    Handle null_device = open_null();
    try {
        PROCESS_INFORMATION pi = create(program, arguments, working_folder, null_device.get(), null_device.get(),
                                        null_device.get(), 0);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("cannot start ") + e.what());
    }
}

}  // namespace platform
