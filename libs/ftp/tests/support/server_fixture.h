#pragma once
// A server on 127.0.0.1 and an ephemeral port, served on a thread of the test, with a
// home folder "home" and a sibling "outside" that nothing may reach.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ftp/server.h"
#include "ftp_test_client.h"

namespace ftp_test {

// The reports of on_upload, made on the serving thread and read on the test's.
class UploadReports {
public:
    std::function<void(const ftp::UploadReport&)> callback() {
        return [this](const ftp::UploadReport& report) {
            std::lock_guard lock(mutex);
            reports.push_back(report);
        };
    }
    std::vector<ftp::UploadReport> all() const {
        std::lock_guard lock(mutex);
        return reports;
    }

private:
    mutable std::mutex mutex;
    std::vector<ftp::UploadReport> reports;
};

class ServerFixture : public ::testing::Test {
protected:
    ServerFixture() {
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(outside);
        write_file(outside / "secret.txt", "not for clients");
    }
    ~ServerFixture() override { stop(); }

    // The connection limits are the options' (10 in all, 3 per address unless set).
    void start(ftp::Rights rights, ftp::Options options = {}) {
        auto users = std::make_shared<ftp::UserTable>();
        users->add_anonymous(home, rights);
        auto handler = std::make_shared<ftp::ControlHandler>(users, options);
        server = std::make_shared<ftp::Server>("127.0.0.1", 0, handler);
        loop = std::thread([s = server] { s->serve(std::chrono::milliseconds(100)); });
    }

    void stop() {
        if (server) server->close_all();
        if (loop.joinable()) loop.join();
        server.reset();
    }

    std::uint16_t port() const { return server->port(); }

    TempFolder temp;
    std::filesystem::path home = temp.path() / "home";
    std::filesystem::path outside = temp.path() / "outside";
    std::shared_ptr<ftp::Server> server;
    std::thread loop;
};

}  // namespace ftp_test
