#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <browser/browser.h>

// What a failed visit leaves for whoever helps: the page as it was, and the visit's lines.
struct FailureReport {
    struct Line {
        std::chrono::system_clock::time_point time;
        std::string text;
    };
    std::optional<std::string> screenshot_png;
    std::vector<browser::Page::DocumentHtml> documents;  // the page first, then its frames
    std::vector<Line> lines;
    std::vector<std::string> missing;  // what could not be taken, and why
};

// Writes the report into a new folder inside `reports` (made when missing): screenshot.png,
// page.html, frame-1.html, ... and log.txt with each line's local time. No file holds any
// of `secrets` in any of its spellings (secret_forms.h): each is replaced by "********".
// Folders and files are the user's only, and none is made through a link
// (private_folder.h). Then removes the oldest report folders beyond `kept` (0: keeps
// all); other entries of `reports` are left alone. Returns the new folder; throws
// std::runtime_error when it cannot be made or written.
std::filesystem::path write_failure_report(const std::filesystem::path& reports, const FailureReport& report,
                                           const std::vector<std::string>& secrets, std::size_t kept);
