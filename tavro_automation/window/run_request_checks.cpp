#include "window/run_request_checks.h"

#include <vector>

#include "automation/run_value_check.h"
#include "common/particles.h"
#include "receiver/port_number.h"

namespace {

constexpr char BAD_PORT_TEXT[] = "FTP 포트에는 1부터 65535 사이의 숫자를 입력하세요.";
// The values by the window's own labels.
const CheckedFieldNames WINDOW_FIELD_NAMES = {"'주소록 이름'", "'FTP 서버'", "'FTP 사용자 직접 입력'의 사용자",
                                              "'로그인 정보 직접 입력'의 ID", "'FTP 포트'"};

}  // namespace

bool writes_entry(const std::string& operation) { return operation == "추가" || operation == "수정"; }

std::optional<std::string> run_request_warning(const RunValues& values) {
    // Named as the window shows them, so the user finds what to fill in.
    std::vector<std::string> missing;
    if (values.url.empty()) missing.push_back("'복합기'");
    if (values.login_id.empty()) missing.push_back(WINDOW_FIELD_NAMES.login_id);
    if (values.entry_name.empty()) missing.push_back(WINDOW_FIELD_NAMES.entry_name);
    if (!missing.empty()) {
        std::string text;
        for (const auto& name : missing) text += (text.empty() ? "" : ", ") + name;
        return with_particle(text, Particle::object) + " 입력하세요.";
    }
    if (!port_number(values.ftp_port)) return BAD_PORT_TEXT;
    return run_value_problem(values, WINDOW_FIELD_NAMES);
}

std::string confirm_question(const std::string& entry_name, const std::string& operation) {
    return "'" + entry_name + "' 주소록을 " + operation + "하시겠습니까?";
}
