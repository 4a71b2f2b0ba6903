#include "test_site.h"

#include <httplib.h>

#include <stdexcept>

#include "testing/poll_until.h"

namespace browser_test {

TestSite::TestSite() : server_(std::make_unique<httplib::Server>()) {
    server_->Get(R"(/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
        std::string body;
        {
            std::lock_guard lock(mutex_);
            auto it = pages_.find(request.path);
            if (it == pages_.end()) {
                response.status = 404;
                response.set_content("not here", "text/plain");
                return;
            }
            body = it->second;
        }
        if (request.has_param("delay"))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.get_param_value("delay"))));
        response.set_content(body, "text/html; charset=utf-8");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    if (!testing_support::poll_until([this] { return server_->is_running(); }, std::chrono::seconds(10),
                                     std::chrono::milliseconds(1)))
        throw std::runtime_error("the test site did not start listening");
}

TestSite::~TestSite() {
    server_->stop();
    thread_.join();
}

void TestSite::page(const std::string& path, const std::string& html) {
    std::lock_guard lock(mutex_);
    pages_[path] = html;
}

std::string TestSite::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

browser::LaunchOptions test_launch_options() {
    browser::LaunchOptions options;
    options.channel = "chromium";
    options.headless = true;
    options.default_timeout = std::chrono::milliseconds(5000);
    return options;
}

Session::Session(const browser::LaunchOptions& options)
    : browser(facility.launch(options)), context(browser.new_context()), page(context.new_page()) {}

Session::~Session() {
    try {
        context.close();
        browser.close();
        facility.stop();
    } catch (...) {
    }
}

std::string html(const std::string& body, const std::string& head) {
    return "<!doctype html><html><head><meta charset=\"utf-8\">" + head + "</head><body>" + body + "</body></html>";
}

std::string error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const browser::Error& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace browser_test
