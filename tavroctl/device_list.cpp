#include "device_list.h"

#include <algorithm>
#include <optional>
#include <set>

#include "device_url.h"
#include "platform/text.h"

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
const std::vector<std::string> REQUIRED_COLUMNS = {"url", "entry_name"};
const std::vector<std::string> OPTIONAL_COLUMNS = {"ftp_server", "ftp_port", "ftp_user", "login_id"};

// One record as the file holds it: raw bytes per field, or why it cannot be read.
// Throws DeviceListError for a quote left open, naming the line where it opens.
struct Record {
    int line = 0;
    std::vector<std::string> fields;
    std::string broken;
};

// Splits the bytes into records. The separators (comma, quote, CR, LF) are ASCII and
// never occur inside a multi-byte character of UTF-8 or CP949, so the split is the same
// before and after decoding.
std::vector<Record> split_records(std::string_view text) {
    std::vector<Record> records;
    std::size_t at = 0;
    int line = 1;
    auto line_end = [&](std::size_t i) { return text[i] == '\n' || text[i] == '\r'; };
    auto skip_line_end = [&] {
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        ++at;
        ++line;
    };
    while (at < text.size()) {
        Record record;
        record.line = line;
        std::string field;
        bool ended = false;
        while (!ended) {
            if (at < text.size() && text[at] == '"') {
                // A quoted field: up to the quote that is not doubled.
                const int opened_on = line;
                ++at;
                bool closed = false;
                while (at < text.size()) {
                    if (text[at] == '"') {
                        if (at + 1 < text.size() && text[at + 1] == '"') {
                            field += '"';
                            at += 2;
                            continue;
                        }
                        ++at;
                        closed = true;
                        break;
                    }
                    if (text[at] == '\n' || (text[at] == '\r' && !(at + 1 < text.size() && text[at + 1] == '\n')))
                        ++line;
                    field += text[at++];
                }
                if (!closed)
                    throw DeviceListError(std::to_string(opened_on) +
                                          "행의 따옴표가 닫히지 않아 그 뒤의 모든 행이 한 칸으로 읽힙니다. "
                                          "따옴표로 시작한 칸을 따옴표로 닫으세요 (칸 안의 따옴표는 \"\"로 적습니다).");
                if (at < text.size() && text[at] != ',' && !line_end(at)) {
                    record.broken = "닫는 따옴표 뒤에 쉼표가 아닌 글자가 있습니다";
                    while (at < text.size() && !line_end(at)) ++at;
                }
            } else {
                while (at < text.size() && text[at] != ',' && !line_end(at)) field += text[at++];
            }
            record.fields.push_back(std::move(field));
            field.clear();
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            if (at < text.size()) skip_line_end();
            ended = true;
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool all_empty(const Record& record) {
    return std::all_of(record.fields.begin(), record.fields.end(), [](const std::string& f) { return f.empty(); });
}

std::string trimmed(std::string text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t first = 0;
    while (first < text.size() && blank(text[first])) ++first;
    return text.substr(first);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::vector<std::string> header_columns(const Record& header) {
    if (!header.broken.empty()) throw DeviceListError("머리글 행을 읽을 수 없습니다: " + header.broken);
    std::vector<std::string> columns;
    std::set<std::string> seen;
    for (const auto& raw : header.fields) {
        std::string name = trimmed(raw);
        if (std::find(REQUIRED_COLUMNS.begin(), REQUIRED_COLUMNS.end(), name) == REQUIRED_COLUMNS.end() &&
            std::find(OPTIONAL_COLUMNS.begin(), OPTIONAL_COLUMNS.end(), name) == OPTIONAL_COLUMNS.end())
            throw DeviceListError("머리글에 알 수 없는 열이 있습니다: \"" + name + "\". 쓸 수 있는 열: " +
                                  joined(REQUIRED_COLUMNS) + ", " + joined(OPTIONAL_COLUMNS));
        if (!seen.insert(name).second) throw DeviceListError("머리글에 같은 열이 두 번 있습니다: " + name);
        columns.push_back(name);
    }
    for (const auto& required : REQUIRED_COLUMNS)
        if (!seen.count(required))
            throw DeviceListError("머리글에 " + required + " 열이 없습니다. 첫 행에 열 이름을 적으세요 (필수: " +
                                  joined(REQUIRED_COLUMNS) + ").");
    return columns;
}

}  // namespace

std::string DeviceRow::value(const std::string& column) const {
    auto found = values.find(column);
    return found == values.end() ? std::string() : found->second;
}

DeviceList read_device_list(std::string_view bytes) {
    if (bytes.substr(0, UTF8_BOM.size()) == UTF8_BOM) bytes.remove_prefix(UTF8_BOM.size());
    const bool utf8 = platform::is_valid_utf8(bytes);
    auto decoded = [utf8](const std::string& field) -> std::optional<std::string> {
        if (utf8) return field;
        return platform::code_page_to_utf8(field, platform::KOREAN_CODE_PAGE);
    };

    std::vector<Record> records = split_records(bytes);
    auto first = std::find_if(records.begin(), records.end(), [](const Record& r) { return !all_empty(r); });
    if (first == records.end()) throw DeviceListError("목록에 머리글 행이 없습니다 (필수 열: " + joined(REQUIRED_COLUMNS) + ").");
    Record header = *first;
    for (auto& field : header.fields) {
        auto text = decoded(field);
        if (!text) throw DeviceListError("파일을 UTF-8로도 CP949로도 읽을 수 없습니다. CSV(UTF-8)로 다시 저장하세요.");
        field = *text;
    }
    const std::vector<std::string> columns = header_columns(header);

    const auto row_count = std::count_if(first + 1, records.end(), [](const Record& r) { return !all_empty(r); });
    if (static_cast<std::size_t>(row_count) > MAX_DEVICE_ROWS)
        throw DeviceListError("행이 " + std::to_string(MAX_DEVICE_ROWS) + "개를 넘습니다 (" + std::to_string(row_count) +
                              "개). 목록을 " + std::to_string(MAX_DEVICE_ROWS) + "행 이하의 파일로 나누어 차례로 실행하세요.");

    DeviceList list;
    for (auto record = first + 1; record != records.end(); ++record) {
        if (record->broken.empty() && all_empty(*record)) continue;
        UnreadableRow unreadable{record->line, record->broken, {}, {}};
        DeviceRow row{record->line, {}};
        if (unreadable.why.empty() && record->fields.size() > columns.size())
            unreadable.why = "열이 머리글보다 많습니다 (" + std::to_string(record->fields.size()) + "개, 머리글 " +
                             std::to_string(columns.size()) + "개)";
        for (std::size_t i = 0; unreadable.why.empty() && i < record->fields.size(); ++i) {
            auto text = decoded(record->fields[i]);
            if (!text) unreadable.why = columns[i] + " 값의 글자를 읽을 수 없습니다";
            else if (columns[i] == "url" && !trimmed(*text).empty()) row.values[columns[i]] = trimmed(*text);
            else if (columns[i] != "url" && !text->empty()) row.values[columns[i]] = *text;
        }
        for (const auto& required : REQUIRED_COLUMNS)
            if (unreadable.why.empty() && row.value(required).empty()) unreadable.why = required + " 값이 비어 있습니다";
        if (unreadable.why.empty())
            if (auto refusal = device_url_refusal(row.value("url"))) unreadable.why = *refusal;
        if (unreadable.why.empty()) {
            list.rows.push_back(std::move(row));
            continue;
        }
        unreadable.url = url_without_userinfo(row.value("url"));
        unreadable.entry_name = row.value("entry_name");
        list.unreadable.push_back(std::move(unreadable));
    }
    return list;
}
