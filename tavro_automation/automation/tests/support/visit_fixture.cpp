#include "visit_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <mutex>

#include "automation/automate.h"
#include "testing/poll_until.h"
#include "testing/processes.h"
#include "testing/file_text.h"

namespace fs = std::filesystem;

nlohmann::json device_seed(const nlohmann::json& entries, const nlohmann::json& device) {
    nlohmann::json options = device;
    options["admin_password"] = ADMIN_PASSWORD;
    return {{"device", options}, {"entries", entries}};
}

nlohmann::json address_book(std::initializer_list<nlohmann::json> entries) {
    nlohmann::json book = nlohmann::json::array();
    for (const auto& entry : entries) book.push_back(entry);
    return book;
}

nlohmann::json folder_entry(const std::string& name, int images, bool checked, bool name_icon) {
    return {{"name", name},       {"kind", "folder"}, {"protocol", "FTP"},     {"port", "21"},
            {"server", "127.0.0.9"}, {"user", "scanner"}, {"password", "keep-me"}, {"images", images},
            {"checked", checked}, {"name_icon", name_icon}};
}

RunValues run_values(const SimulatedDevice& device, const std::string& operation, const std::string& entry_name) {
    RunValues values;
    values.url = device.url();
    values.entry_name = entry_name;
    values.ftp_server = "127.0.0.1";
    values.ftp_port = "2121";
    values.operation = operation;
    values.ftp_folder = "";
    values.login_id = "admin";
    values.login_password = ADMIN_PASSWORD;
    values.ftp_user = "anonymous";
    values.ftp_password = "visit-ftp-비밀";
    return values;
}

std::string process_file(const fs::path& file) { return testing_support::file_text(file); }

PrivateTemporaryFolder::PrivateTemporaryFolder(std::size_t length) : folder("tavro-visit-test", length) {
    folder.make_tmpdir();
}

std::vector<std::string> PrivateTemporaryFolder::leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path())) names.push_back(entry.path().filename().string());
    return names;
}

std::vector<int> PrivateTemporaryFolder::process_ids_using() const {
    std::vector<int> ids;
    for (const auto& process : testing_support::running_processes())
        if (process.command_line.find(path().string()) != std::string::npos) ids.push_back(static_cast<int>(process.pid));
    return ids;
}

std::vector<std::string> PrivateTemporaryFolder::processes_using() const {
    std::vector<std::string> found;
    for (const auto& process : testing_support::running_processes())
        if (process.command_line.find(path().string()) != std::string::npos)
            found.push_back(std::to_string(process.pid) + ": " + process.command_line.substr(0, 200));
    return found;
}

std::vector<std::string> PrivateTemporaryFolder::processes_left() const {
    // A killed process stays listed until the kernel has taken it down, which on a
    // loaded machine is not at once; one that is still there after this was not killed.
    std::vector<std::string> found;
    testing_support::poll_until([&] { return (found = processes_using()).empty(); }, std::chrono::seconds(10),
                                std::chrono::milliseconds(20));
    return found;
}

void PrivateTemporaryFolder::kill_browser() const {
    for (const auto& process : testing_support::running_processes()) {
        const std::string& command_line = process.command_line;
        // The main process is the one that talks over the pipe; its helpers have --type=.
        if (command_line.find(path().string()) != std::string::npos &&
            command_line.find("--remote-debugging-pipe") != std::string::npos &&
            command_line.find("--type=") == std::string::npos)
            ::kill(static_cast<pid_t>(process.pid), SIGKILL);
    }
}

namespace {

// Ids of running processes whose command line holds one of the texts.
std::vector<std::string> command_lines_holding(const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (const auto& process : testing_support::running_processes())
        for (const auto& text : texts)
            if (!text.empty() && process.command_line.find(text) != std::string::npos)
                found.push_back(std::to_string(process.pid));
    return found;
}

}  // namespace

std::vector<std::string> run_visit(const RunValues& values, const LineHook& on_line, bool headless,
                                   std::size_t tmpdir_length) {
    PrivateTemporaryFolder temporary(tmpdir_length);
    std::mutex mutex;
    std::vector<std::string> lines;
    VisitOptions options;
    options.browser_executable = TEST_BROWSER;
    options.headless = headless;
    automate(values, [&](const std::string& line) {
        {
            std::lock_guard lock(mutex);
            lines.push_back(line);
        }
        // While the browser runs, no process may carry a password on its command line.
        EXPECT_EQ(command_lines_holding({values.login_password, values.ftp_password}), std::vector<std::string>{})
            << "a password is on a command line";
        if (on_line) on_line(line, temporary);
    }, options);
    EXPECT_EQ(temporary.leftovers(), std::vector<std::string>{}) << "profile folder left behind";
    EXPECT_EQ(temporary.processes_left(), std::vector<std::string>{}) << "browser process left running";
    return lines;
}

std::vector<std::string> success_lines(const std::string& operation, const std::string& entry_name) {
    std::vector<std::string> lines = {"로그인 완료", "주소록 로딩 대기 완료"};
    if (operation == "추가") {
        lines.push_back("추가 완료");
    } else if (operation == "수정") {
        lines.insert(lines.end(), {"주소록 선택: " + entry_name, "알람 확인", "다음으로 이동 완료", "확인 완료", "수정 완료"});
    } else {
        lines.insert(lines.end(), {"주소록 선택: " + entry_name, "삭제 완료"});
    }
    lines.push_back("로그아웃 완료");
    return lines;
}
