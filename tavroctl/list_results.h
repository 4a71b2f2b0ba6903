#pragma once
// The results file of `tavroctl visit --devices FILE --results RESULTS`: one row per
// device row, for the office's records and for a second run over what failed.

#include <filesystem>
#include <string>
#include <vector>

inline constexpr char OUTCOME_SUCCEEDED[] = "성공";
inline constexpr char OUTCOME_FAILED[] = "실패";
inline constexpr char OUTCOME_SKIPPED[] = "건너뜀";

struct RowResult {
    int line = 0;             // of the row in the device list
    std::string url;          // never with user information
    std::string entry_name;
    std::string outcome;      // one of the OUTCOME_ words
    std::string reason;       // a failure's Korean sentence, or why the row was skipped
    std::string report_folder;
};

// CSV as Korean Excel opens it: UTF-8 with a byte-order mark, CRLF line ends, a field
// quoted when it holds a comma, a quote or a line break. A field that Excel would take
// for a formula (=, +, -, @ first) is written with an apostrophe before it, so that no
// text from a list or a device's page runs as one.
std::string results_csv(const std::vector<RowResult>& rows);

// Writes the file in one step (platform::replace_file_atomically): a reader never sees
// half of it. Throws std::runtime_error naming the file and the reason.
void write_list_results(const std::filesystem::path& file, const std::vector<RowResult>& rows);
