#pragma once
// Small purpose-built pages on 127.0.0.1 and a headless browser to drive them.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "browser/browser.h"

namespace httplib {
class Server;
}

namespace browser_test {

// Serves fixed pages (path -> HTML) on a free loopback port; pages can be replaced while
// it runs, and a path can be made to answer late.
class TestSite {
public:
    TestSite();
    ~TestSite();
    void page(const std::string& path, const std::string& html);
    std::string url(const std::string& path) const;
    int port() const { return port_; }

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> pages_;
};

// TAVRO_BROWSER or the search, headless, short default limit so failing tests end soon.
browser::LaunchOptions test_launch_options();

// One browser with one page, closed at the end of the test.
struct Session {
    browser::Facility facility = browser::Facility::start();
    browser::Browser browser;
    browser::Context context;
    browser::Page page;
    explicit Session(const browser::LaunchOptions& options = test_launch_options());
    ~Session();
};

// Wraps a body in a minimal HTML document (UTF-8).
std::string html(const std::string& body, const std::string& head = {});

// The text of the browser::Error the action throws, or "no error".
std::string error_of(const std::function<void()>& action);

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace browser_test
