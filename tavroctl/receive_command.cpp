// tavroctl receive [--folder DIR] [--port PORT] [--listen ADDR] [--device ADDR]...
// Runs the scan receiver as the window does, printing its log lines, until Ctrl+C.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "environment/local_address.h"
#include "environment/settings.h"
#include "environment/settings_keys.h"
#include "interrupt_wait.h"
#include "line_output.h"
#include "receiver/embedded_ftp.h"

namespace {

// --port 0: a free port that the system picks; the start line names it.
constexpr const char* ANY_PORT = "0";

struct ReceiveOptions {
    std::string folder;
    std::string port = "21";
    std::string listen = "0.0.0.0";
    std::vector<std::string> devices;  // the printers that come first when every slot is taken
};

// Lines come from this thread and, on a failing loop, from the serving thread.
void print_receiver_line(const std::string& line) { print_line(stdout, line); }

int run_receiver(const ReceiveOptions& options) {
    std::string folder = options.folder;
    if (folder.empty()) folder = settings_text(load_settings(), FTP_FOLDER_KEY);
    if (folder.empty()) folder = default_receive_folder();
    // The address the device would be told: this PC's own when listening everywhere.
    std::string announced = options.listen == "0.0.0.0" ? current_ip() : options.listen;

    block_interrupts();
    EmbeddedReceiver receiver(print_receiver_line, {}, Frontend::command_line);
    receiver.set_known_printers(options.devices);
    bool started = options.port == ANY_PORT ? receiver.start_on_any_port(folder, announced, options.listen)
                                            : receiver.start(options.port, folder, announced, options.listen);
    if (!started) return 1;
    wait_for_interrupt();
    receiver.stop();
    return 0;
}

}  // namespace

void add_receive_command(CLI::App& app, int& exit_status) {
    auto options = std::make_shared<ReceiveOptions>();
    auto* receive = app.add_subcommand("receive", "스캔 수신용 FTP 서버 실행 (Ctrl+C로 종료)");
    receive->add_option("--folder", options->folder, "수신 폴더 (기본: 설정의 ftp_folder, 없으면 기본 폴더)");
    receive->add_option("--port", options->port, "FTP 포트 (0: 비어 있는 포트 아무거나)")->capture_default_str();
    receive->add_option("--listen", options->listen, "수신 주소")->capture_default_str();
    // One address per --device, so that the option never swallows what follows it.
    receive->add_option("--device", options->devices,
                        "스캔을 보내는 복합기의 주소 (호스트 이름이나 IPv4 주소, 여러 번 줄 수 있음): 연결이 모두 차 있어도 "
                        "다른 연결의 자리를 넘겨받습니다")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    receive->callback([options, &exit_status] { exit_status = run_receiver(*options); });
}
