#include "running_app.h"

#include <stdexcept>

#include "install_layout.h"
#include "platform/process.h"
#include "system_program.h"

namespace setup {

void end_running_app() {
    auto result = platform::run_process(system_program(TASKKILL), {"/IM", APP_FILE_NAME, "/F"});
    if (!result.started) throw std::runtime_error("taskkill을 시작할 수 없습니다: " + result.failure);
}

}  // namespace setup
