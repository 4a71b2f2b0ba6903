// tavroctl visit --devices FILE: one ordinary visit per row of the device list, in
// order, one device at a time. Each line of a row's visit is prefixed "[k/N] {url} ";
// a row that fails or cannot be read does not stop the others; the last line sums up.
// With --report-folder each failing row leaves its report in a folder of its own.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device_list.h"
#include "platform/paths.h"
#include "visit_arguments.h"

namespace {

constexpr int LIST_UNUSABLE = 2;  // as a usage error: nothing was visited

// "결과: 성공 2, 실패 1 (3행, 5행)": the failed rows by their lines in the file.
std::string summary(int succeeded, const std::vector<int>& failed_lines) {
    std::string text = "결과: 성공 " + std::to_string(succeeded) + ", 실패 " + std::to_string(failed_lines.size());
    if (failed_lines.empty()) return text;
    text += " (";
    for (std::size_t i = 0; i < failed_lines.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(failed_lines[i]) + "행";
    }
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

    if (list.rows.empty() && list.unreadable.empty()) {
        std::fprintf(output.error, "tavroctl: 목록 파일 %s에 복합기 행이 없습니다. 머리글 아래에 한 행에 복합기 하나씩 적으세요.\n",
                     options.devices.c_str());
        return LIST_UNUSABLE;
    }
    std::vector<int> failed;
    // Rows that cannot be read are named first, in file order, and count as failed.
    for (const auto& row : list.unreadable) {
        print_line(output.out, std::to_string(row.line) + "행을 건너뜁니다: " + row.why);
        failed.push_back(row.line);
    }
    int succeeded = 0;
    const std::size_t count = list.rows.size();
    for (std::size_t k = 0; k < count && !visit_interrupted(); ++k) {
        const DeviceRow& row = list.rows[k];
        const VisitArguments arguments = row_arguments(options, row);
        std::string prefix = "[";
        prefix.append(std::to_string(k + 1)).append("/").append(std::to_string(count)).append("] ");
        prefix.append(arguments.url).append(" ");
        const LinePrinter print = [&](const std::string& line) { print_line(output.out, prefix + line); };
        bool ok = false;
        try {
            ok = visit_device(arguments, run_values_from(arguments), print);
        } catch (const std::exception& e) {
            print(std::string("오류: ") + e.what());
        }
        if (ok)
            ++succeeded;
        else
            failed.push_back(row.line);
    }
    if (visit_interrupted()) return INTERRUPTED;
    std::sort(failed.begin(), failed.end());
    print_line(output.out, summary(succeeded, failed));
    return failed.empty() ? 0 : 1;
}
