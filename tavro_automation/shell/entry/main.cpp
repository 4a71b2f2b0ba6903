// Tavro's start: the single-instance guard first, then the window and the App.
#include <cstdio>
#include <exception>

#include "gui/toolkit.h"
#include "shell/button_labels.h"
#include "shell/entry/entry_point.h"
#include "shell/single_instance.h"
#include "shell/start_program.h"

int tavro_main(const std::vector<std::string>& arguments) {
    // A second instance has asked the first to show its window; it creates nothing.
    if (signal_running_instance()) return 0;
    try {
        auto toolkit = gui::make_native_toolkit(TAVRO_BUTTON_LABELS);
        int status = run_program(*toolkit, arguments);
        (void)toolkit.release();  // background threads may still post to it
        return status;
    } catch (const std::exception& e) {
        report_start_failure(std::string("Tavro를 시작하지 못했습니다: ") + e.what());
        return 1;
    }
}
