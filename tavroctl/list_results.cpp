#include "list_results.h"

#include "platform/paths.h"

namespace {

constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";

std::string csv_field(std::string text) {
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) text.insert(0, "'");
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string csv_row(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "," : "") + csv_field(fields[i]);
    return row + "\r\n";
}

}  // namespace

std::string results_csv(const std::vector<RowResult>& rows) {
    std::string text = UTF8_BOM + csv_row({"행", "url", "entry_name", "결과", "이유", "진단 자료"});
    for (const auto& row : rows)
        text += csv_row({std::to_string(row.line), row.url, row.entry_name, row.outcome, row.reason, row.report_folder});
    return text;
}

void write_list_results(const std::filesystem::path& file, const std::vector<RowResult>& rows) {
    platform::replace_file_atomically(file, results_csv(rows));
}
