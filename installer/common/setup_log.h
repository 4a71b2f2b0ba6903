#pragma once
// The log file of a setup run: what each step did and why a run stopped, for whoever
// deployed it (nobody sees a silent run). UTF-8 with a byte-order mark, so Notepad and
// PowerShell 5 read the Hangul right; one time-stamped line per entry, written through
// at once, so a run that is ended from outside still leaves its lines.

#include <filesystem>
#include <string_view>

namespace setup {

class SetupLog {
public:
    // Replaces any file at `path`. Throws std::runtime_error naming the file and the reason.
    explicit SetupLog(const std::filesystem::path& path);
    ~SetupLog();
    SetupLog(const SetupLog&) = delete;
    SetupLog& operator=(const SetupLog&) = delete;

    // One line; line breaks inside `text` become spaces. Never throws: a log that cannot
    // be written to any more must not stop the setup.
    void write_line(std::string_view text);

private:
    void* file;  // the Windows file handle
};

// Where a setup log goes unless /LOG= says otherwise: the system's temporary folder
// (%SystemRoot%\Temp), the same for SYSTEM and for an administrator.
std::filesystem::path default_log_folder();

}  // namespace setup
