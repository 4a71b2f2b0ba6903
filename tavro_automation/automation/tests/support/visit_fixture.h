#pragma once
// Visits of the simulated device in headless Chromium, for the tests of the visit and
// of tavroctl. Every visit runs with a temporary folder of its own, so that a browser
// process or profile folder left behind by it can be found afterwards.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/run_values.h"
#include "simulated_device.h"
#include "testing/temporary_folder.h"

inline constexpr char ADMIN_PASSWORD[] = "관리자-비밀-7391";

// A seed with the administrator's password, the given entries and device options.
nlohmann::json device_seed(const nlohmann::json& entries = nlohmann::json::array(),
                           const nlohmann::json& device = nlohmann::json::object());

// The entries of an address book, in this order.
nlohmann::json address_book(std::initializer_list<nlohmann::json> entries);

// A folder destination as the seed describes it: images icons in its row, its checkbox
// ticked when the list opens, the kind's icon inside its name cell.
nlohmann::json folder_entry(const std::string& name, int images = 1, bool checked = false, bool name_icon = false);

// The record of a run against the device, with the right login.
RunValues run_values(const SimulatedDevice& device, const std::string& operation, const std::string& entry_name);

// A private temporary folder that the browser's profile goes into (TMPDIR) while it
// lives; restores TMPDIR and removes the folder when it goes.
// A file of /proc/<pid>/; empty when the process has gone, even while it is read.
std::string process_file(const std::filesystem::path& file);

class PrivateTemporaryFolder {
public:
    // length: the folder's path is made at least this long (0: as short as it comes).
    explicit PrivateTemporaryFolder(std::size_t length = 0);
    const std::filesystem::path& path() const { return folder.path(); }
    // Entries left in the folder (a profile not removed).
    std::vector<std::string> leftovers() const;
    // Command lines of running processes that name the folder (a browser not ended).
    std::vector<std::string> processes_using() const;
    // The same once killed processes have had a while to go (10 s, scaled).
    std::vector<std::string> processes_left() const;
    // Ids of those processes.
    std::vector<int> process_ids_using() const;
    // Ends the browser as a user closing its window would: its main process goes away.
    void kill_browser() const;

private:
    testing_support::TemporaryFolder folder;
};

// Runs automate headless and returns its log lines; fails the test (without stopping
// it) when a browser process or profile folder outlives the visit. on_line sees each
// line as it comes, on the visit's thread.
using LineHook = std::function<void(const std::string& line, const PrivateTemporaryFolder& temporary)>;
// headless false: a visible window on the display of DISPLAY. tmpdir_length: the
// length of the private temporary folder's path, as PrivateTemporaryFolder takes it.
std::vector<std::string> run_visit(const RunValues& values, const LineHook& on_line = {}, bool headless = true,
                                   std::size_t tmpdir_length = 0);

// The lines from "로그인 완료" onwards that a successful visit of each operation logs.
std::vector<std::string> success_lines(const std::string& operation, const std::string& entry_name);
