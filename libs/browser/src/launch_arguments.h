#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser.h"

namespace browser::detail {

// The command line of one launch: a fresh profile kept quiet (no first-run pages, sync,
// updates or background traffic), the DevTools pipe, no startup window (the page makes one).
std::vector<std::string> launch_arguments(const LaunchOptions& options, const std::filesystem::path& profile,
                                          bool disable_sandbox);

}  // namespace browser::detail
