#include "automation/run_value_check.h"

#include <algorithm>
#include <cctype>

#include "common/shown_value.h"
#include "environment/local_address.h"
#include "platform/text.h"
#include "receiver/port_number.h"

namespace {

constexpr std::size_t MAX_HOST_NAME = 253;
constexpr std::size_t MAX_HOST_LABEL = 63;

// Control characters (Cc), format characters (Cf, which hide or reorder what is shown)
// and the line and paragraph separators, which break a line as LF does.
bool is_control(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c == 0x2028 || c == 0x2029) return true;
    static constexpr std::pair<char32_t, char32_t> FORMAT[] = {
        {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD}, {0x070F, 0x070F},
        {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E},
        {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    return std::any_of(std::begin(FORMAT), std::end(FORMAT),
                       [c](const auto& range) { return c >= range.first && c <= range.second; });
}

enum class Letters { fine, unreadable, control };

// The value's characters, counted while they are read.
Letters read_letters(const std::string& value, std::size_t& count) {
    count = 0;
    for (std::size_t at = 0; at < value.size(); ++count) {
        const auto c = platform::decode_utf8(value, at);
        if (!c) return Letters::unreadable;
        if (is_control(*c)) return Letters::control;
    }
    return Letters::fine;
}

bool is_label(const std::string& label) {
    if (label.empty() || label.size() > MAX_HOST_LABEL || label.front() == '-' || label.back() == '-') return false;
    return std::all_of(label.begin(), label.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

}  // namespace

bool is_server_address(const std::string& text) {
    if (is_ipv4_address(text)) return true;
    if (text.empty() || text.size() > MAX_HOST_NAME) return false;
    // Digits and dots only are an IPv4 address or nothing ("999.1.1.1", "10.0.0").
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; }))
        return false;
    for (std::size_t at = 0;;) {
        const std::size_t dot = text.find('.', at);
        if (!is_label(text.substr(at, dot == std::string::npos ? std::string::npos : dot - at))) return false;
        if (dot == std::string::npos) return true;
        at = dot + 1;
    }
}

std::optional<std::string> run_value_problem(const RunValues& values, const CheckedFieldNames& names) {
    const std::pair<const std::string*, const std::string*> checked[] = {
        {&values.entry_name, &names.entry_name}, {&values.ftp_server, &names.ftp_server},
        {&values.ftp_user, &names.ftp_user},     {&values.login_id, &names.login_id},
        {&values.ftp_port, &names.ftp_port}};
    for (const auto& [value, name] : checked) {
        std::size_t count = 0;
        switch (read_letters(*value, count)) {
        case Letters::unreadable:
            return *name + " 값에 읽을 수 없는 글자가 있습니다. 값을 UTF-8 글자로 다시 입력하세요.";
        case Letters::control:
            return *name + " 값에 줄바꿈이나 제어 문자 같은 보이지 않는 글자가 있습니다. 복합기가 그대로 저장하지 "
                           "않도록 보내지 않았습니다. 보이는 글자만 입력하세요.";
        case Letters::fine:
            break;
        }
        if (value == &values.entry_name && count > MAX_ENTRY_NAME_CHARACTERS)
            return *name + " 값이 " + std::to_string(count) + "자로 너무 깁니다. " +
                   std::to_string(MAX_ENTRY_NAME_CHARACTERS) + "자 이하로 줄이세요.";
    }
    if (values.operation == "추가" || values.operation == "수정") {
        if (values.ftp_server.empty())
            return names.ftp_server + " 값이 비어 있습니다. 복합기가 스캔을 보낼 이 PC의 IPv4 주소(예: 192.168.0.10)나 "
                                      "호스트 이름을 입력하세요.";
        if (!is_server_address(values.ftp_server))
            return names.ftp_server + " 값이 IPv4 주소(예: 192.168.0.10)나 호스트 이름(영문자, 숫자, '-', '.')이 "
                                      "아닙니다: \"" + shown_value(values.ftp_server) + "\". 이 PC의 주소를 입력하세요.";
        if (!port_number(values.ftp_port))
            return names.ftp_port + " 값이 포트 번호가 아닙니다: \"" + shown_value(values.ftp_port) +
                   "\". 1부터 65535 사이의 숫자를 입력하세요.";
    }
    return std::nullopt;
}
