// tavroctl: the command-line front end for administrators and scripts.
//   tavroctl visit --operation 추가 --url URL --entry-name NAME ...
//   tavroctl receive [--folder DIR] [--port PORT] [--listen ADDR]
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "console_output.h"

#ifdef _WIN32
#include "platform/text.h"
#endif

namespace {

constexpr int USAGE_ERROR = 2;

int run(std::vector<std::string> arguments) {
    prepare_console_output();
    CLI::App app{"Tavro 명령줄 도구: 복합기 주소록 설정(visit)과 스캔 수신(receive)", "tavroctl"};
    app.require_subcommand(1);
    int exit_status = 0;
    add_visit_command(app, exit_status);
    add_receive_command(app, exit_status);
    try {
        std::reverse(arguments.begin(), arguments.end());  // CLI11 takes them last-first
        app.parse(arguments);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "tavroctl: %s\n", e.what());
        const CLI::App* failed = &app;
        for (const CLI::App* sub : app.get_subcommands()) failed = sub;
        std::fputs(failed->help().c_str(), stderr);
        return USAGE_ERROR;
    }
    return exit_status;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(platform::to_utf8(argv[i]));
    return run(std::move(arguments));
}
#else
int main(int argc, char** argv) {
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
