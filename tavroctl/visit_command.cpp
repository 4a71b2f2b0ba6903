// tavroctl visit --operation 추가|수정|삭제 --url URL --entry-name NAME [...]
//               --operation 추가|수정|삭제 --devices FILE [...]
// Runs the same device visit as the window, printing each log line as it comes; with
// a device list, one such visit per row (visit_list.cpp).
// Passwords come from TAVRO_LOGIN_PASSWORD and TAVRO_FTP_PASSWORD only: arguments can
// be read by every user in the process list.
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "automation/automate.h"
#include "automation/run_value_check.h"
#include "browser/browser.h"
#include "commands.h"
#include "environment/local_address.h"
#include "environment/remembered_certificates.h"
#include "interrupt_wait.h"
#include "platform/paths.h"
#include "visit_arguments.h"

namespace {

constexpr char LOGIN_PASSWORD_VARIABLE[] = "TAVRO_LOGIN_PASSWORD";
constexpr char FTP_PASSWORD_VARIABLE[] = "TAVRO_FTP_PASSWORD";
constexpr char MISSING_VALUE_TEXT[] = "값이 비어 있습니다. 값을 주세요.";


// The operation word of the window for each accepted spelling.
std::string operation_word(const std::string& given) {
    static const std::map<std::string, std::string> WORDS = {
        {"추가", "추가"}, {"수정", "수정"}, {"삭제", "삭제"}, {"add", "추가"}, {"modify", "수정"}, {"delete", "삭제"}};
    const auto found = WORDS.find(given);
    if (found == WORDS.end())
        throw CLI::ValidationError("--operation", "추가, 수정, 삭제 (add, modify, delete) 중 하나여야 합니다: " + given);
    return found->second;
}

}  // namespace

const CheckedFieldNames OPTION_NAMES = {"주소록 이름(--entry-name)", "FTP 서버(--ftp-server)", "FTP 사용자(--ftp-user)",
                                        "로그인 ID(--login-id)", "FTP 포트(--ftp-port)"};

RunValues run_values_from(const VisitArguments& arguments, bool check_values) {
    if (!arguments.login_password_argument.empty() || !arguments.ftp_password_argument.empty())
        throw CLI::ValidationError("--login-password/--ftp-password",
                                   std::string("비밀번호는 명령줄로 받지 않습니다 (다른 사용자가 볼 수 있음). 환경 변수 ") +
                                       LOGIN_PASSWORD_VARIABLE + ", " + FTP_PASSWORD_VARIABLE + "를 쓰세요.");
    for (const auto& [name, value] : {std::pair{"--url", &arguments.url}, std::pair{"--login-id", &arguments.login_id},
                                      std::pair{"--entry-name", &arguments.entry_name}})
        if (value->empty()) throw CLI::ValidationError(name, MISSING_VALUE_TEXT);
    RunValues values;
    values.operation = operation_word(arguments.operation);
    values.url = arguments.url;
    values.entry_name = arguments.entry_name;
    values.ftp_server = arguments.ftp_server ? *arguments.ftp_server : current_ip();
    values.ftp_port = arguments.ftp_port;
    values.login_id = arguments.login_id;
    values.login_password = platform::environment_variable(LOGIN_PASSWORD_VARIABLE).value_or("");
    values.ftp_user = arguments.ftp_user;
    values.ftp_password = platform::environment_variable(FTP_PASSWORD_VARIABLE).value_or("");
    if (check_values)
        if (auto problem = run_value_problem(values, OPTION_NAMES)) throw CLI::ValidationError(*problem);
    return values;
}

namespace {

// Ctrl+C or a termination request ends the browser at once; the visit then fails at
// its next step, closes what it opened and removes its profile, as after any failure.
std::atomic<bool> interrupted{false};

void end_browsers_on_interrupt() {
    block_interrupts();
    std::thread([] {
        wait_for_interrupt();
        interrupted = true;
        browser::end_all_browsers();
    }).detach();
}

}  // namespace

bool visit_interrupted() { return interrupted; }

bool visit_device(const VisitArguments& arguments, const RunValues& values, const LinePrinter& print) {
    VisitOptions options;
    options.browser_executable = platform::utf8_to_path(arguments.browser);
    options.headless = arguments.headless;
    if (arguments.if_exists == "modify") options.on_existing = VisitOptions::OnExisting::modify;
    options.frontend = Frontend::command_line;
    options.report_folder = platform::utf8_to_path(arguments.report_folder);
    options.certificates_file = remembered_certificates_file();
    options.trust_new_certificate = arguments.trust_new_certificate;
    options.interrupted = [] { return visit_interrupted(); };
    std::mutex mutex;  // lines come from the visit's thread and from its dialog handler
    std::string last_line;
    automate(values, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        print(line);
        last_line = line;
    }, options);
    return last_line == VISIT_SUCCESS_LINE;
}

namespace {

int run_visit(const VisitArguments& arguments) {
    if (!arguments.devices.empty() && (!arguments.url.empty() || !arguments.entry_name.empty()))
        throw CLI::ValidationError("--devices", "--url, --entry-name은 목록 파일의 열로 주세요 (--devices와 함께 쓸 수 없음).");
    if (arguments.devices.empty() && (arguments.parallel != 1 || !arguments.results.empty()))
        throw CLI::ValidationError("--parallel/--results", "--parallel, --results는 --devices와 함께만 씁니다.");
    if (!arguments.devices.empty()) {
        // The options' own mistakes are refused before any row runs.
        VisitArguments probe = arguments;
        probe.url = probe.entry_name = "-";
        // Rows may give the server the options leave out; each row's values are checked apart.
        if (!probe.ftp_server) probe.ftp_server = "127.0.0.1";
        run_values_from(probe);
        end_browsers_on_interrupt();
        return run_device_list(arguments);
    }
    end_browsers_on_interrupt();
    const RunValues values = run_values_from(arguments);
    const bool succeeded = visit_device(arguments, values, [](const std::string& line) { print_line(stdout, line); });
    if (interrupted) return INTERRUPTED;
    return succeeded ? 0 : 1;
}

}  // namespace

void add_visit_command(CLI::App& app, int& exit_status) {
    auto arguments = std::make_shared<VisitArguments>();
    auto* visit = app.add_subcommand(
        "visit",
        "복합기 주소록 항목 추가/수정/삭제. 비밀번호는 환경 변수 TAVRO_LOGIN_PASSWORD(장치 로그인)와 "
        "TAVRO_FTP_PASSWORD(FTP)로만 받습니다 (기본: 빈 값).");
    visit->add_option("--operation", arguments->operation, "추가|수정|삭제 (add|modify|delete)")->required();
    visit->add_option("--url", arguments->url, "복합기 웹 주소 (--devices가 없을 때 필수)");
    visit->add_option("--entry-name", arguments->entry_name, "주소록 이름 (--devices가 없을 때 필수)");
    visit->add_option("--devices", arguments->devices,
                      "복합기 목록 CSV 파일: 한 행에 복합기 하나, 첫 행은 열 이름 (url, entry_name 필수; "
                      "ftp_server, ftp_port, ftp_user, login_id는 비우면 옵션 값). UTF-8 또는 CP949");
    visit->add_option("--parallel", arguments->parallel, "--devices의 복합기를 동시에 몇 대까지 방문할지 (1부터 8까지)")
        ->check(CLI::Range(1, 8))
        ->capture_default_str();
    visit->add_option("--results", arguments->results,
                      "--devices의 행마다 결과(행, url, 주소록 이름, 성공/실패/건너뜀, 실패 이유, 진단 자료)를 "
                      "이 CSV 파일(UTF-8, Excel용)에 저장");
    visit->add_option("--ftp-server", arguments->ftp_server, "FTP 서버 주소 (기본: 이 PC의 주소)");
    visit->add_option("--ftp-port", arguments->ftp_port, "FTP 포트")->capture_default_str();
    visit->add_option("--login-id", arguments->login_id, "장치 관리자 로그인 ID")->capture_default_str();
    visit->add_option("--ftp-user", arguments->ftp_user, "FTP 사용자 이름")->capture_default_str();
    visit->add_option("--browser", arguments->browser, "브라우저 실행 파일 (기본: Edge를 찾음, TAVRO_BROWSER)");
    visit->add_flag("--headless", arguments->headless, "창 없이 실행");
    visit->add_option("--if-exists", arguments->if_exists,
                      "추가할 이름이 주소록에 이미 있을 때: modify는 그 항목을 수정 (없으면 아무것도 만들지 않고 실패)")
        ->check(CLI::IsMember({"modify"}));
    visit->add_option("--report-folder", arguments->report_folder,
                      "실패하면 진단 자료(화면, HTML, 로그)를 이 폴더 안의 새 폴더에 저장");
    visit->add_flag("--trust-new-certificate", arguments->trust_new_certificate,
                    "복합기의 인증서가 지난번에 기억한 것과 달라도 받아들이고 새로 기억 (복합기를 바꾼 것이 확실할 때만)");
    // Hidden: a password typed as an argument gets a clear refusal instead of CLI11's
    // "not expected" message, which would repeat it.
    visit->add_option("--login-password", arguments->login_password_argument)->group("");
    visit->add_option("--ftp-password", arguments->ftp_password_argument)->group("");
    visit->callback([arguments, &exit_status] { exit_status = run_visit(*arguments); });
}
