#include "setup_program.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "setup_options.h"
#include "tavro_version.h"

namespace setup {
namespace {

std::string usage(const SetupProgram& program) {
    return std::string("사용법: ") + program.file_name +
           " [/S] [/LOG=파일]\n/S: 창을 띄우지 않고 실행합니다.\n/LOG=파일: 실행 기록을 이 파일에 씁니다.";
}

std::string ending(const std::string& sentence, int code) {
    return sentence + " (종료 코드 " + std::to_string(code) + ").";
}

std::string command_line_text(const SetupProgram& program, const std::vector<std::string>& arguments) {
    std::string text = program.file_name;
    for (const auto& argument : arguments) text += " " + argument;
    return text;
}

}  // namespace

int run_setup_program(const SetupProgram& program, const std::function<void(SetupReport&)>& steps) {
    const auto arguments = process_arguments();
    const SetupOptions options = parse_setup_options(arguments);
    const std::string stopped = std::string(program.what_stops) + " 중단되었습니다.";
    const std::string stopped_line = std::string(program.what_stops) + " 중단되었습니다";

    std::unique_ptr<SetupLog> log;
    if (options.silent || options.log_file) {
        try {
            log = std::make_unique<SetupLog>(options.log_file.value_or(default_log_folder() / program.log_file_name));
        } catch (const std::exception& e) {
            // Nothing is done without the log that was asked for: a silent run would leave
            // no trace of what it did.
            SetupReport(options.silent, nullptr).error(program.failure_title, stopped + "\n\n" + e.what());
            return LOG_UNAVAILABLE;
        }
    }
    SetupReport report(options.silent, std::move(log));
    report.note("Tavro " TAVRO_VERSION ": " + command_line_text(program, arguments));

    int code = SETUP_FAILED;
    if (options.usage_error) {
        report.error(program.failure_title, *options.usage_error + "\n\n" + usage(program));
        code = USAGE_ERROR;
    } else {
        try {
            steps(report);
            report.note(ending(program.finished, SETUP_SUCCEEDED));
            return SETUP_SUCCEEDED;
        } catch (const StepFailed& failure) {
            report.error(program.failure_title, "'" + failure.step() + "' 단계에서 " + stopped + "\n\n" + failure.what());
        } catch (const std::exception& e) {
            report.error(program.failure_title, stopped + "\n\n" + e.what());
        }
    }
    report.note(ending(stopped_line, code));
    return code;
}

}  // namespace setup
