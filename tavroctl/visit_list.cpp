// tavroctl visit --devices FILE: one ordinary visit per row of the device list, up to
// --parallel of them at the same time (never two of one printer), each with its own
// browser. Each line of a row's visit is prefixed "[{line}행/{last}행] {url} ": the
// row's line in the file and the line of the list's last row, the same numbers as in
// the summary, the report folders and the results file. A row that fails or cannot be
// read does not stop the others; the last line sums up. With --report-folder each
// failing row leaves its report in a folder of its own; with --results every row's
// outcome is filed, also when interrupted.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "automation/automate.h"
#include "automation/run_value_check.h"
#include "common/failure_sentence.h"
#include "browser/browser.h"
#include "device_list.h"
#include "device_url.h"
#include "file_in_use.h"
#include "list_results.h"
#include "platform/paths.h"
#include "visit_arguments.h"

namespace {

constexpr int LIST_UNUSABLE = 2;  // as a usage error: nothing was visited
// The summary names this many failed rows and counts the rest: a long list's summary
// stays one readable line.
constexpr std::size_t FAILED_ROWS_NAMED = 20;
constexpr char NOT_VISITED_TEXT[] = "중단 요청(Ctrl+C)으로 방문하지 않았습니다. 이 행부터 다시 실행하세요.";

// "결과: 성공 2, 실패 1 (3행)", or with many, "(2행, ..., 21행 외 5행)".
std::string summary(int succeeded, const std::vector<int>& failed_lines) {
    std::string text = "결과: 성공 " + std::to_string(succeeded) + ", 실패 " + std::to_string(failed_lines.size());
    if (failed_lines.empty()) return text;
    text += " (";
    const std::size_t named = std::min(failed_lines.size(), FAILED_ROWS_NAMED);
    for (std::size_t i = 0; i < named; ++i) {
        if (i) text += ", ";
        text += std::to_string(failed_lines[i]) + "행";
    }
    if (failed_lines.size() > named) text += " 외 " + std::to_string(failed_lines.size() - named) + "행";
    return text + ")";
}

// The row's columns over the options; an empty cell keeps the option's value. A failing
// row's report goes into a folder named by its line ("3행"), so each row's are apart.
VisitArguments row_arguments(const VisitArguments& options, const DeviceRow& row) {
    VisitArguments arguments = options;
    arguments.devices.clear();
    if (!options.report_folder.empty())
        arguments.report_folder = platform::path_to_utf8(platform::utf8_to_path(options.report_folder) /
                                                         platform::utf8_to_path(std::to_string(row.line) + "행"));
    arguments.url = row.value("url");
    arguments.entry_name = row.value("entry_name");
    if (!row.value("ftp_server").empty()) arguments.ftp_server = row.value("ftp_server");
    for (auto [column, field] : {std::pair{"ftp_port", &arguments.ftp_port}, std::pair{"ftp_user", &arguments.ftp_user},
                                 std::pair{"login_id", &arguments.login_id}})
        if (!row.value(column).empty()) *field = row.value(column);
    return arguments;
}

// A row's values by its columns, where the list holds them.
const CheckedFieldNames COLUMN_NAMES = {"주소록 이름(entry_name 열)", "FTP 서버(ftp_server 열 또는 --ftp-server)",
                                        "FTP 사용자(ftp_user 열 또는 --ftp-user)", "로그인 ID(login_id 열 또는 --login-id)",
                                        "FTP 포트(ftp_port 열 또는 --ftp-port)"};

// Rows whose values the device cannot hold are skipped like unreadable ones, before any
// row is visited: the list is fixed and run again, with nothing half done.
void skip_rows_the_device_cannot_hold(const VisitArguments& options, DeviceList& list) {
    std::vector<DeviceRow> kept;
    for (auto& row : list.rows) {
        if (auto problem = run_value_problem(run_values_from(row_arguments(options, row), false), COLUMN_NAMES)) {
            list.unreadable.push_back({row.line, *problem, url_without_userinfo(row.value("url")), row.value("entry_name")});
            continue;
        }
        kept.push_back(std::move(row));
    }
    list.rows = std::move(kept);
    std::sort(list.unreadable.begin(), list.unreadable.end(),
              [](const UnreadableRow& a, const UnreadableRow& b) { return a.line < b.line; });
}

// The Korean sentence of a failure's text, without the technical detail that follows it.
std::string failure_sentence_of(const std::string& text) { return text.substr(0, failure_detail_start(text)); }

std::string prefixed(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0 ? text.substr(std::char_traits<char>::length(prefix)) : std::string();
}

// A value shown in a line may hold line breaks (a quoted cell of the list): each line
// they make gets the prefix too, so no line of the output is without its row.
std::string with_prefix_after_line_breaks(const std::string& text, const std::string& prefix) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\r' ? '\n' : text[i];
        if (text[i] == '\n' || text[i] == '\r') out += prefix;
    }
    return out;
}

// One row's visit with its lines prefixed; its outcome as the results file holds it.
RowResult visit_row(const VisitArguments& options, const DeviceRow& row, const std::string& last_line,
                    const CommandOutput& output) {
    const VisitArguments arguments = row_arguments(options, row);
    RowResult result{row.line, arguments.url, arguments.entry_name, OUTCOME_FAILED, {}, {}};
    const std::string prefix = "[" + std::to_string(row.line) + "행/" + last_line + "행] " + arguments.url + " ";
    // Lines of one visit come one at a time (visit_device holds them apart).
    const LinePrinter print = [&](const std::string& line) {
        // A browser that started after Ctrl+C ended the others is ended at its first line.
        if (visit_interrupted()) browser::end_all_browsers();
        print_line(output.out, prefix + with_prefix_after_line_breaks(line, prefix));
        if (auto failure = prefixed(line, VISIT_FAILURE_PREFIX); !failure.empty()) result.reason = failure_sentence_of(failure);
        if (auto folder = prefixed(line, VISIT_REPORT_PREFIX); !folder.empty()) result.report_folder = folder;
    };
    try {
        if (visit_device(arguments, run_values_from(arguments), print)) result.outcome = OUTCOME_SUCCEEDED;
    } catch (const std::exception& e) {
        print(VISIT_FAILURE_PREFIX + std::string(e.what()));
    }
    return result;
}

// Which rows are still to be visited, handed out in file order; a row whose printer is
// being visited by another thread waits. Printers often take one administrator at a
// time and number a new entry when its wizard opens: two sessions at once could be
// refused, or save two entries under one number.
class RowQueue {
public:
    explicit RowQueue(const std::vector<DeviceRow>& rows) : taken(rows.size(), false) {
        for (const auto& row : rows) printers.push_back(device_address(row.value("url")));
    }

    // The next row to visit, or nothing when every row is taken or the run was interrupted.
    std::optional<std::size_t> take() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (visit_interrupted()) return std::nullopt;
            bool rows_left = false;
            for (std::size_t k = 0; k < taken.size(); ++k) {
                if (taken[k]) continue;
                rows_left = true;
                if (busy.insert(printers[k]).second) {
                    taken[k] = true;
                    return k;
                }
            }
            if (!rows_left) return std::nullopt;
            // Woken when a printer is free; a bounded wait also sees an interrupt.
            freed.wait_for(lock, std::chrono::milliseconds(200));
        }
    }

    void done(std::size_t k) {
        {
            std::lock_guard lock(mutex);
            busy.erase(printers[k]);
        }
        freed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::string> printers;
    std::vector<bool> taken;
    std::set<std::string> busy;
};

// Each row in a slot of its own, visited by up to `parallel` threads; rows that no thread
// took before an interrupt are left skipped.
std::vector<RowResult> visit_rows(const VisitArguments& options, const std::vector<DeviceRow>& rows,
                                  const std::string& last_line, const CommandOutput& output) {
    std::vector<RowResult> results;
    for (const auto& row : rows)
        results.push_back({row.line, row.value("url"), row.value("entry_name"), OUTCOME_SKIPPED, NOT_VISITED_TEXT, {}});
    RowQueue queue(rows);
    auto work = [&] {
        while (const auto k = queue.take()) {
            results[*k] = visit_row(options, rows[*k], last_line, output);
            queue.done(*k);
        }
    };
    const std::size_t threads = std::min<std::size_t>(std::max(options.parallel, 1), rows.size());
    std::vector<std::thread> running;
    for (std::size_t i = 1; i < threads; ++i) running.emplace_back(work);
    work();
    for (auto& thread : running) thread.join();
    return results;
}

}  // namespace

int run_device_list(const VisitArguments& options, const CommandOutput& output) {
    std::ifstream in(platform::utf8_to_path(options.devices), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::fprintf(output.error, "tavroctl: 목록 파일을 읽을 수 없습니다: %s\n", options.devices.c_str());
        return LIST_UNUSABLE;
    }
    DeviceList list;
    try {
        list = read_device_list(bytes);
    } catch (const DeviceListError& e) {
        std::fprintf(output.error, "tavroctl: 목록 파일 %s: %s\n", options.devices.c_str(), e.what());
        return LIST_UNUSABLE;
    }

    skip_rows_the_device_cannot_hold(options, list);
    if (list.rows.empty() && list.unreadable.empty()) {
        std::fprintf(output.error, "tavroctl: 목록 파일 %s에 복합기 행이 없습니다. 머리글 아래에 한 행에 복합기 하나씩 적으세요.\n",
                     options.devices.c_str());
        return LIST_UNUSABLE;
    }
    // A results file that could not be written would be found out only after the visits.
    const auto results_file = platform::utf8_to_path(options.results);
    if (!options.results.empty() && !std::filesystem::is_directory(std::filesystem::absolute(results_file).parent_path())) {
        std::fprintf(output.error, "tavroctl: --results의 폴더가 없습니다: %s. 있는 폴더 안의 파일 이름을 주세요.\n",
                     options.results.c_str());
        return LIST_UNUSABLE;
    }
    if (!options.results.empty() && std::filesystem::is_directory(results_file)) {
        std::fprintf(output.error, "tavroctl: --results에 폴더가 주어졌습니다: %s. 결과를 저장할 파일 이름을 주세요.\n",
                     options.results.c_str());
        return LIST_UNUSABLE;
    }
    std::error_code same_error;
    if (!options.results.empty() &&
        std::filesystem::equivalent(results_file, platform::utf8_to_path(options.devices), same_error)) {
        std::fprintf(output.error, "tavroctl: --results가 목록 파일과 같은 파일입니다: %s. 목록을 덮어쓰지 않도록 다른 이름을 주세요.\n",
                     options.results.c_str());
        return LIST_UNUSABLE;
    }
    if (!options.results.empty() && file_held_by_another_program(results_file)) {
        std::fprintf(output.error,
                     "tavroctl: --results 파일이 다른 프로그램(Excel 등)에서 열려 있어 바꿀 수 없습니다: %s. 파일을 닫거나 "
                     "다른 이름을 주세요.\n",
                     options.results.c_str());
        return LIST_UNUSABLE;
    }

    // Rows that cannot be read are named first, in file order, and count as failed.
    std::vector<RowResult> results;
    for (const auto& row : list.unreadable) {
        print_line(output.out, std::to_string(row.line) + "행을 건너뜁니다: " + row.why);
        results.push_back({row.line, row.url, row.entry_name, OUTCOME_SKIPPED, row.why, {}});
    }
    // The prefix names the line of the list's last row, skipped or not.
    const int last_line = std::max(list.rows.empty() ? 0 : list.rows.back().line,
                                   list.unreadable.empty() ? 0 : list.unreadable.back().line);
    for (auto& visited : visit_rows(options, list.rows, std::to_string(last_line), output))
        results.push_back(std::move(visited));
    std::sort(results.begin(), results.end(), [](const RowResult& a, const RowResult& b) { return a.line < b.line; });

    int status = 0;
    if (!options.results.empty()) {
        try {
            write_list_results(results_file, results);
        } catch (const std::exception& e) {
            std::fprintf(output.error, "tavroctl: 결과 파일을 저장하지 못했습니다. 폴더의 쓰기 권한을 확인하세요 (%s)\n", e.what());
            status = 1;
        }
    }
    if (visit_interrupted()) return INTERRUPTED;
    int succeeded = 0;
    std::vector<int> failed;
    for (const auto& row : results) {
        if (row.outcome == OUTCOME_SUCCEEDED)
            ++succeeded;
        else
            failed.push_back(row.line);
    }
    print_line(output.out, summary(succeeded, failed));
    return failed.empty() ? status : 1;
}
