#include "launch_arguments.h"

#include "platform/paths.h"

namespace browser::detail {

std::vector<std::string> launch_arguments(const LaunchOptions& options, const std::filesystem::path& profile,
                                          bool disable_sandbox) {
    std::vector<std::string> args = {
        "--user-data-dir=" + platform::path_to_utf8(profile),
        "--remote-debugging-pipe",
        "--no-startup-window",
        "--no-first-run",
        "--no-default-browser-check",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--disable-default-apps",
        "--disable-extensions",
        // No crash reports: a dump holds the browser's memory, the fields' passwords included.
        "--disable-breakpad",
        "--disable-crash-reporter",
        "--disable-client-side-phishing-detection",
        "--disable-hang-monitor",
        "--disable-popup-blocking",
        "--disable-prompt-on-repost",
        "--disable-search-engine-choice-screen",
        "--disable-features=Translate,MediaRouter,OptimizationHints,AutofillServerCommunication",
        "--metrics-recording-only",
        "--password-store=basic",
        "--use-mock-keychain",
        "--no-service-autorun",
        // Keep timers and animation frames running in a window the user has covered.
        "--disable-background-timer-throttling",
        "--disable-backgrounding-occluded-windows",
        "--disable-renderer-backgrounding",
        // A page that has not painted yet (a new window on a busy PC) drops every input
        // event but mouse moves, and still answers each as delivered: the click would be
        // lost without a trace. Each action has found its element ready before it acts.
        "--allow-pre-commit-input",
    };
    if (options.headless) {
        args.push_back("--headless");
        args.push_back("--hide-scrollbars");
        args.push_back("--mute-audio");
    }
    if (disable_sandbox) args.push_back("--no-sandbox");
    // Keys, not hosts: the browser has no switch for one host's certificate; the key is
    // the device's own, so only the device holds what it takes to present it.
    if (!options.accepted_certificate_keys.empty()) {
        std::string keys;
        for (const auto& key : options.accepted_certificate_keys) keys += (keys.empty() ? "" : ",") + key;
        args.push_back("--ignore-certificate-errors-spki-list=" + keys);
    }
    args.insert(args.end(), options.extra_arguments.begin(), options.extra_arguments.end());
    return args;
}

}  // namespace browser::detail
