// What the user reads when a visit fails: one sentence per kind of failure.
#include "automation/visit_failure.h"

#include <map>

#include "common/failure_sentence.h"
#include "common/shown_value.h"

namespace {

// The browser a visit drives, as the user knows it on each system.
#ifdef _WIN32
#define TAVRO_BROWSER_OBJECT "Microsoft Edge를"
#else
#define TAVRO_BROWSER_OBJECT "Chromium을"
#endif

const std::map<VisitFailureKind, FailureForm> TEXTS = {
    {VisitFailureKind::device_unreachable,
     {"복합기({address})에 연결할 수 없습니다. 복합기의 전원과 네트워크 케이블, 그리고 {setting} 확인하세요.",
      "선택한 복합기의 주소를", "--url의 주소를"}},
    {VisitFailureKind::login_refused,
     {"복합기에 로그인하지 못했습니다.{quote} 관리자 ID나 비밀번호가 틀렸거나 다른 관리자가 로그인해 있을 수 "
      "있습니다. {setting} 확인하거나, 다른 관리자가 로그아웃한 뒤 다시 시도하세요.",
      "'로그인 정보 직접 입력'의 ID와 비밀번호를", "--login-id와 환경 변수 TAVRO_LOGIN_PASSWORD의 값을"}},
    {VisitFailureKind::entry_missing,
     {"복합기 주소록에 '{entry}' 항목이 없습니다. {setting}",
      "주소록 이름을 복합기에 등록된 이름과 똑같이 입력하세요 (새 항목은 '추가'로 만드세요)",
      "--entry-name의 값을 복합기에 등록된 이름과 똑같이 입력하세요 (새 항목은 --operation 추가로 만드세요)"}},
    {VisitFailureKind::page_differs,
     {"복합기 화면의 '{step}' 단계에서 필요한 버튼이나 입력란을 찾지 못했거나 제시간에 나타나지 않았습니다. 이 복합기의 관리 화면이 "
      "지원하는 화면과 다를 수 있습니다. 다시 시도하고, 같은 오류가 나면 진단 자료를 지원 담당자에게 보내 주세요.",
      "", ""}},
    {VisitFailureKind::save_refused,
     {"복합기가 '{entry}' 항목의 {operation} 요청을 거절했습니다.{quote} 복합기의 메시지에 따라 문제를 해결한 뒤 "
      "다시 시도하세요.",
      "", ""}},
    {VisitFailureKind::list_disagrees,
     {"복합기가 요청을 받아들였지만 주소록을 다시 보니 '{entry}' 항목이 {listed}. 복합기 관리 화면에서 주소록을 "
      "직접 확인하세요.",
      "", ""}},
    {VisitFailureKind::no_answer,
     {"'{step}' 뒤에 복합기가 제시간에 응답하지 않아 작업이 되었는지 알 수 없습니다. 복합기 관리 화면에서 주소록을 "
      "직접 확인하세요.",
      "", ""}},
    {VisitFailureKind::entry_exists,
     {"복합기 주소록에 '{entry}' 항목이 이미 있어 새로 만들지 않았습니다. 그 항목의 설정을 바꾸려면 {setting}.",
      "'수정'을 누르세요", "--operation 수정으로 실행하거나 --if-exists modify를 붙이세요"}},
    {VisitFailureKind::value_too_long,
     {"{field} 값이 복합기 입력란이 받는 길이({limit}자)보다 깁니다. 복합기가 값을 잘라 저장하지 않도록 입력하지 "
      "않았습니다. {field} 값을 {limit}자 이하로 줄이세요.",
      "", ""}},
    {VisitFailureKind::window_closed,
     {"브라우저 창이 닫혀서 작업을 마치지 못했습니다. 작업이 끝날 때까지 창을 닫지 말고 다시 시도하세요.", "", ""}},
    {VisitFailureKind::browser_missing,
     {"브라우저 " TAVRO_BROWSER_OBJECT " 찾을 수 없습니다. {setting}", TAVRO_BROWSER_OBJECT " 설치한 뒤 다시 시도하세요.",
      TAVRO_BROWSER_OBJECT " 설치하거나 --browser 옵션이나 환경 변수 TAVRO_BROWSER에 브라우저 실행 파일을 지정하세요."}},
    {VisitFailureKind::browser_forbidden,
     {"회사 정책({policy})이 Tavro가 Edge를 원격으로 조작하지 못하게 막고 있어 Edge를 시작하지 않았습니다. 이 PC의 "
      "관리자에게 Tavro가 쓸 수 있도록 이 정책을 허용해 달라고 요청하세요.",
      "", ""}},
    {VisitFailureKind::browser_ended,
     {"브라우저가 Tavro에 응답하기 전에 끝났습니다 ({status}). 창을 닫은 것이 아니라 브라우저가 스스로 끝난 것입니다. "
      "다시 시도하고, 같은 오류가 나면 지원 담당자에게 문의하세요.",
      "", ""}},
    {VisitFailureKind::interrupted,
     {"작업을 중단했습니다 (Ctrl+C 또는 종료 요청). 중단하기 전에 복합기 주소록이 바뀌었을 수 있으니 복합기에서 "
      "확인하고, 필요하면 다시 실행하세요.",
      "", ""}},
    {VisitFailureKind::certificate_changed,
     {"복합기({address})의 인증서가 지난번에 기억한 인증서와 다릅니다. 복합기를 바꿨거나 인증서를 새로 만들었을 수도 "
      "있지만, 누군가 이 PC와 복합기 사이에서 통신을 가로채고 있을 수도 있어 아무것도 입력하지 않고 멈췄습니다. "
      "복합기 관리 화면이나 담당자에게 인증서가 바뀐 까닭을 확인하고, 바뀐 것이 맞으면 {setting}",
      "이어서 묻는 창에서 '예'를 눌러 새 인증서를 받아들이세요.",
      "--trust-new-certificate 옵션을 붙여 다시 실행해 새 인증서를 받아들이세요."}},
    {VisitFailureKind::certificate_elsewhere,
     {"복합기({address})가 다른 주소({host})로 연결을 넘겼는데, 그 주소의 인증서는 이 PC가 믿을 수 없어 연결하지 "
      "않았습니다. 복합기가 아닌 곳의 인증서는 받아들이지 않습니다. {setting} 확인하세요.",
      "선택한 복합기의 주소를", "--url의 주소를"}},
    {VisitFailureKind::other,
     {"작업 중 '{step}' 단계에서 오류가 나서 마치지 못했습니다. 다시 시도하고, 같은 오류가 나면 지원 담당자에게 "
      "문의하세요.",
      "", ""}},
};

// The device's fields by their input names, as the user knows the value: the window's
// name for it, and tavroctl's option.
struct FieldName {
    const char* input;
    const char* window;
    const char* command_line;
};
constexpr FieldName FIELD_NAMES[] = {
    {"entryNameIn", "'주소록 이름'", "주소록 이름(--entry-name)"},
    {"folderPortNoIn", "'FTP 포트'", "FTP 포트(--ftp-port)"},
    {"folderServerNameIn", "'FTP 서버'", "FTP 서버(--ftp-server)"},
    {"folderAuthUserNameIn", "FTP 사용자", "FTP 사용자(--ftp-user)"},
    {"wk_folderPasswordIn", "FTP 비밀번호", "FTP 비밀번호(TAVRO_FTP_PASSWORD)"},
    {"wk_folderPasswordConfirmIn", "FTP 비밀번호", "FTP 비밀번호(TAVRO_FTP_PASSWORD)"},
    {"userid_work", "로그인 ID", "로그인 ID(--login-id)"},
    {"password_work", "로그인 비밀번호", "로그인 비밀번호(TAVRO_LOGIN_PASSWORD)"},
};

std::string field_name(const std::string& input, Frontend frontend) {
    for (const auto& field : FIELD_NAMES)
        if (input == field.input) return frontend == Frontend::window ? field.window : field.command_line;
    return "'" + input + "'";
}

// The device's words are quoted as one sentence of the text, cut to a readable length
// (a device's page may hold anything); none: nothing.
std::string quote(const std::string& device_words) {
    return device_words.empty() ? "" : " 복합기의 메시지: \"" + shown_value(device_words) + "\"";
}

// The window's login advice when "로그인 정보 직접 입력" was off and the settings file
// gave the password: the sub-form did not take part.
const FailureForm LOGIN_FROM_SETTINGS_FILE = {
    TEXTS.at(VisitFailureKind::login_refused).text,
    "Tavro 설정 파일의 default_login_id와 default_login_password에 넣어 둔 값을 이 PC의 관리자에게",
    TEXTS.at(VisitFailureKind::login_refused).command_line_setting};

}  // namespace

std::string visit_failure_text(const VisitFailure& failure, Frontend frontend, bool login_from_settings_file) {
    const FailureForm& form = failure.kind == VisitFailureKind::login_refused && login_from_settings_file
                                  ? LOGIN_FROM_SETTINGS_FILE
                                  : TEXTS.at(failure.kind);
    return failure_sentence(form, frontend,
                            {{"address", failure.address},
                             {"host", shown_value(failure.other_host)},
                             {"policy", failure.policy},
                             {"status", failure.exit_status},
                             {"entry", failure.entry_name},
                             {"step", failure.step},
                             {"operation", failure.operation},
                             {"quote", quote(failure.device_words)},
                             {"listed", failure.listed},
                             {"field", field_name(failure.field, frontend)},
                             {"limit", std::to_string(failure.limit)}},
                            failure.detail);
}
