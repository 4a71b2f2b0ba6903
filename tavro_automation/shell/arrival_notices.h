#pragma once
// Tray notices for arriving scans, at most one per gap: the first scan is shown at once
// by its file name; what arrives during the gap is summed up when it ends ("스캔 3개
// 수신"), or named when it is one scan.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "gui/toolkit.h"

class ArrivalNotices : public std::enable_shared_from_this<ArrivalNotices> {
public:
    // `show` gets the notice's text and the folder the scan arrived in. GUI thread.
    using Show = std::function<void(const std::string& text, const std::filesystem::path& folder)>;
    ArrivalNotices(gui::Toolkit& toolkit, std::chrono::milliseconds gap, Show show);

    // GUI thread.
    void arrived(const std::string& file_name, const std::filesystem::path& folder);

private:
    void start_gap();
    void gap_ended();

    gui::Toolkit& toolkit;
    std::chrono::milliseconds gap;
    Show show;
    bool in_gap = false;            // a notice was shown less than `gap` ago
    std::size_t waiting = 0;        // scans that arrived since
    std::string last_name;
    std::filesystem::path last_folder;
};
