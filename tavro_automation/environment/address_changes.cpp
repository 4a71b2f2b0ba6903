// The stand-in for a system that gives no word of address changes: a look at this PC's
// addresses every few seconds.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "environment/address_changes.h"
#include "environment/local_address.h"

namespace {

std::vector<std::string> sorted_own_addresses() {
    std::vector<std::string> addresses = own_ipv4_addresses();
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

class PollingSource : public AddressChangeSource {
public:
    PollingSource(std::function<void()> on_change, std::chrono::milliseconds interval)
        : on_change(std::move(on_change)), interval(interval), looker([this] { look(); }) {}
    // Waits for the thread, which ends at once or after the one look it is taking.
    ~PollingSource() override {
        {
            std::lock_guard hold(lock);
            stopping = true;
        }
        woken.notify_all();
        looker.join();
    }
    PollingSource(const PollingSource&) = delete;
    PollingSource& operator=(const PollingSource&) = delete;

private:
    void look() {
        std::vector<std::string> last = sorted_own_addresses();
        std::unique_lock hold(lock);
        while (!woken.wait_for(hold, interval, [this] { return stopping; })) {
            hold.unlock();
            std::vector<std::string> now = sorted_own_addresses();
            const bool changed = now != last;
            last = std::move(now);
            if (changed) on_change();
            hold.lock();
        }
    }

    std::function<void()> on_change;
    std::chrono::milliseconds interval;
    std::mutex lock;
    std::condition_variable woken;
    bool stopping = false;
    std::thread looker;  // last: it starts once everything it uses is there
};

}  // namespace

std::unique_ptr<AddressChangeSource> poll_address_changes(std::function<void()> on_change,
                                                          std::chrono::milliseconds interval) {
    return std::make_unique<PollingSource>(std::move(on_change), interval);
}
