// The report folder of a failed visit: written whole into a folder of its own, the
// newest few kept.
#include "automation/failure_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <regex>
#include <stdexcept>

#include "automation/private_folder.h"
#include "automation/secret_forms.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

// Report folders are named for their local time: 20261225-134501-123, then -2, -3 on a clash.
const std::regex REPORT_NAME(R"(\d{8}-\d{6}-\d{3}(-\d+)?)");

std::tm local_time(std::chrono::system_clock::time_point time) {
    // std::localtime shares one buffer among threads.
    static std::mutex mutex;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::lock_guard lock(mutex);
    return *std::localtime(&seconds);
}

std::string formatted(std::chrono::system_clock::time_point time, const char* form, const char* millis_form) {
    const std::tm tm = local_time(time);
    char text[64];
    std::strftime(text, sizeof text, form, &tm);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    char tail[16];
    std::snprintf(tail, sizeof tail, millis_form, static_cast<int>(millis));
    return std::string(text) + tail;
}

// A comment cannot hold "--".
std::string comment_text(std::string text) {
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
        text.replace(at, 2, "- -");
    return text;
}

PrivateFolder new_folder(const fs::path& reports, const std::string& name) {
    const PrivateFolder parent = PrivateFolder::open_or_make(reports);
    PrivateFolder folder;
    for (int n = 1; n < 1000; ++n)
        if (parent.make_new_folder(n == 1 ? name : name + "-" + std::to_string(n), folder)) return folder;
    throw std::runtime_error("cannot make a report folder in " + platform::path_to_utf8(reports));
}

void remove_old_reports(const fs::path& reports, std::size_t kept) {
    if (kept == 0) return;
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(reports, error)) {
        const std::string name = platform::path_to_utf8(entry.path().filename());
        if (entry.is_directory(error) && !entry.is_symlink(error) && std::regex_match(name, REPORT_NAME))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (std::size_t i = 0; i + kept < names.size(); ++i) fs::remove_all(reports / platform::utf8_to_path(names[i]), error);
}

}  // namespace

fs::path write_failure_report(const fs::path& reports, const FailureReport& report,
                              const std::vector<std::string>& secrets, std::size_t kept) {
    const auto now = std::chrono::system_clock::now();
    const PrivateFolder folder = new_folder(reports, formatted(now, "%Y%m%d-%H%M%S", "-%03d"));

    if (report.screenshot_png) folder.write_new_file("screenshot.png", *report.screenshot_png);
    for (std::size_t i = 0; i < report.documents.size(); ++i) {
        const auto& document = report.documents[i];
        const std::string file = i == 0 ? "page.html" : "frame-" + std::to_string(i) + ".html";
        const std::string origin = "<!-- " + comment_text((i == 0 ? "page" : "frame \"" + document.frame_name + "\"") +
                                                          " " + document.url) + " -->\n";
        folder.write_new_file(file, masked(origin + document.html, secrets, true));
    }
    std::string log;
    for (const auto& line : report.lines)
        log += formatted(line.time, "%Y-%m-%d %H:%M:%S", ".%03d") + "  " + line.text + "\n";
    for (const auto& missing : report.missing) log += "(" + missing + ")\n";
    folder.write_new_file("log.txt", masked(log, secrets, false));

    remove_old_reports(reports, kept);
    return folder.path();
}
