#include "commands.h"

void add_visit_command(CLI::App& app, int& exit_status) {
    auto* visit = app.add_subcommand("visit", "복합기 주소록 항목 추가/수정/삭제");
    visit->callback([&exit_status] { exit_status = 1; });
}
