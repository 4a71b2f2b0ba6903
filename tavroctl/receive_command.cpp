#include "commands.h"

void add_receive_command(CLI::App& app, int& exit_status) {
    auto* receive = app.add_subcommand("receive", "스캔 수신용 FTP 서버 실행");
    receive->callback([&exit_status] { exit_status = 1; });
}
