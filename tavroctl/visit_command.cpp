// tavroctl visit --operation 추가|수정|삭제 --url URL --entry-name NAME [...]
// Runs the same device visit as the window, printing each log line as it comes.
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
#include "browser/browser.h"
#include "commands.h"
#include "environment/local_address.h"
#include "interrupt_wait.h"
#include "platform/paths.h"

namespace {

constexpr char LOGIN_PASSWORD_VARIABLE[] = "TAVRO_LOGIN_PASSWORD";
constexpr char FTP_PASSWORD_VARIABLE[] = "TAVRO_FTP_PASSWORD";
// The window's text for a missing value, used for the same check here.
constexpr char MISSING_VALUE_TEXT[] = "접속 주소, 로그인 ID, 주소록 이름을 입력하세요.";
constexpr int INTERRUPTED = 130;  // as shells report a program ended by Ctrl+C

struct VisitArguments {
    std::string operation;
    std::string url;
    std::string entry_name;
    std::optional<std::string> ftp_server;
    std::string ftp_port = "21";
    std::string login_id = "admin";
    std::string ftp_user = "anonymous";
    std::string browser;
    bool headless = false;
    // Given only by mistake: refused without repeating the value.
    std::string login_password_argument;
    std::string ftp_password_argument;
};

// The operation word of the window for each accepted spelling.
std::string operation_word(const std::string& given) {
    static const std::map<std::string, std::string> WORDS = {
        {"추가", "추가"}, {"수정", "수정"}, {"삭제", "삭제"}, {"add", "추가"}, {"modify", "수정"}, {"delete", "삭제"}};
    const auto found = WORDS.find(given);
    if (found == WORDS.end())
        throw CLI::ValidationError("--operation", "추가, 수정, 삭제 (add, modify, delete) 중 하나여야 합니다: " + given);
    return found->second;
}

RunValues run_values_from(const VisitArguments& arguments) {
    if (!arguments.login_password_argument.empty() || !arguments.ftp_password_argument.empty())
        throw CLI::ValidationError("--login-password/--ftp-password",
                                   std::string("비밀번호는 명령줄로 받지 않습니다 (다른 사용자가 볼 수 있음). 환경 변수 ") +
                                       LOGIN_PASSWORD_VARIABLE + ", " + FTP_PASSWORD_VARIABLE + "를 쓰십시오.");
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
    return values;
}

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

int run_visit(const VisitArguments& arguments) {
    end_browsers_on_interrupt();
    const RunValues values = run_values_from(arguments);
    VisitOptions options;
    options.browser_executable = platform::utf8_to_path(arguments.browser);
    options.headless = arguments.headless;

    std::mutex mutex;  // lines come from the visit's thread and from its dialog handler
    std::string last_line;
    automate(values, [&](const std::string& line) {
        std::lock_guard lock(mutex);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        last_line = line;
    }, options);
    if (interrupted) return INTERRUPTED;
    return last_line == VISIT_SUCCESS_LINE ? 0 : 1;
}

}  // namespace

void add_visit_command(CLI::App& app, int& exit_status) {
    auto arguments = std::make_shared<VisitArguments>();
    auto* visit = app.add_subcommand(
        "visit",
        "복합기 주소록 항목 추가/수정/삭제. 비밀번호는 환경 변수 TAVRO_LOGIN_PASSWORD(장치 로그인)와 "
        "TAVRO_FTP_PASSWORD(FTP)로만 받습니다 (기본: 빈 값).");
    visit->add_option("--operation", arguments->operation, "추가|수정|삭제 (add|modify|delete)")->required();
    visit->add_option("--url", arguments->url, "복합기 웹 주소")->required();
    visit->add_option("--entry-name", arguments->entry_name, "주소록 이름")->required();
    visit->add_option("--ftp-server", arguments->ftp_server, "FTP 서버 주소 (기본: 이 PC의 주소)");
    visit->add_option("--ftp-port", arguments->ftp_port, "FTP 포트")->capture_default_str();
    visit->add_option("--login-id", arguments->login_id, "장치 관리자 로그인 ID")->capture_default_str();
    visit->add_option("--ftp-user", arguments->ftp_user, "FTP 사용자 이름")->capture_default_str();
    visit->add_option("--browser", arguments->browser, "브라우저 실행 파일 (기본: Edge를 찾음, TAVRO_BROWSER)");
    visit->add_flag("--headless", arguments->headless, "창 없이 실행");
    // Hidden: a password typed as an argument gets a clear refusal instead of CLI11's
    // "not expected" message, which would repeat it.
    visit->add_option("--login-password", arguments->login_password_argument)->group("");
    visit->add_option("--ftp-password", arguments->ftp_password_argument)->group("");
    visit->callback([arguments, &exit_status] { exit_status = run_visit(*arguments); });
}
