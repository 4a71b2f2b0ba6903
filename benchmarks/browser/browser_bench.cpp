// Launch-to-ready, click and fill latency of the browser driver on one page, and how soon
// a click follows a button that turns up; the same measurements as playwright_bench.mjs,
// for benchmarks/browser/run to set side by side.
//
//   browser_bench BROWSER PAGE_URL [LAUNCHES] [ACTIONS]    prints one JSON line

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/browser.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

constexpr int WARMUP_ACTIONS = 10;
// Buttons that turn up, one after the other.
constexpr int APPEARANCES = 50;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: browser_bench BROWSER PAGE_URL [LAUNCHES] [ACTIONS]\n");
        return 2;
    }
    const std::string page_url = argv[2];
    const int launches = argc > 3 ? std::stoi(argv[3]) : 5;
    const int actions = argc > 4 ? std::stoi(argv[4]) : 200;
    browser::LaunchOptions options;
    options.executable = argv[1];
    options.headless = true;

    try {
        auto facility = browser::Facility::start();
        std::vector<double> launch_ms;
        for (int i = 0; i < launches; ++i) {
            auto start = Clock::now();
            auto browser = facility.launch(options);
            auto page = browser.new_context().new_page();
            launch_ms.push_back(ms_since(start));
            browser.close();
        }

        auto browser = facility.launch(options);
        auto context = browser.new_context();
        auto page = context.new_page();
        page.navigate(page_url);
        auto button = page.get_by_role(browser::Role::button, "다음으로 이동");
        auto field = page.locator("input[name=\"entryNameIn\"]");
        std::vector<double> click_ms, fill_ms;
        for (int i = 0; i < WARMUP_ACTIONS + actions; ++i) {
            auto start = Clock::now();
            button.click();
            if (i >= WARMUP_ACTIONS) click_ms.push_back(ms_since(start));
        }
        for (int i = 0; i < WARMUP_ACTIONS + actions; ++i) {
            std::string value = "스캔PC-" + std::to_string(i);
            auto start = Clock::now();
            field.fill(value);
            if (i >= WARMUP_ACTIONS) fill_ms.push_back(ms_since(start));
        }
        std::vector<double> appear_ms;
        auto late = page.get_by_role(browser::Role::button, "나중 단추");
        for (int i = 0; i < WARMUP_ACTIONS + APPEARANCES; ++i) {
            page.evaluate("showLater()");
            late.click();
            if (i >= WARMUP_ACTIONS) appear_ms.push_back(std::stod(page.evaluate("window.reaction")));
        }
        std::string clicks = page.evaluate("window.clicks");
        context.close();
        browser.close();
        facility.stop();
        std::printf("{\"launch_ms\": %.2f, \"click_ms\": %.2f, \"fill_ms\": %.2f, \"appear_ms\": %.2f, "
                    "\"clicks\": %s}\n",
                    median(launch_ms), median(click_ms), median(fill_ms), median(appear_ms), clicks.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "browser_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
