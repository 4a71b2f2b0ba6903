// Every browser process that this program has started and not yet dropped, so that an
// interrupt (Ctrl+C in tavroctl) can end them all at once from its own thread.
#include <mutex>
#include <set>

#include "browser/browser.h"
#include "browser_process.h"

namespace browser {
namespace detail {
namespace {

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::set<BrowserProcess*>& live_processes() {
    static std::set<BrowserProcess*> processes;
    return processes;
}

}  // namespace

ProcessRegistration::ProcessRegistration(BrowserProcess* process) : process_(process) {
    std::lock_guard lock(registry_mutex());
    live_processes().insert(process_);
}

ProcessRegistration::~ProcessRegistration() {
    std::lock_guard lock(registry_mutex());
    live_processes().erase(process_);
}

}  // namespace detail

void end_all_browsers() {
    std::lock_guard lock(detail::registry_mutex());
    for (auto* process : detail::live_processes()) process->kill();
}

}  // namespace browser
