#pragma once
// The standard control-connection handler: the FTP command set served to the users of
// one table. A server hands every accepted control connection to it.

#include <chrono>
#include <memory>
#include <string>

#include "ftp/user_table.h"

namespace ftp {

struct HandlerOptions {
    std::string greeting = "FTP server ready.";
    // A connection not logged in this long after it was made is closed with 421,
    // whatever it sent meanwhile.
    std::chrono::milliseconds login_timeout = std::chrono::seconds(30);
    // A control connection without a command for this long is closed with 421.
    std::chrono::milliseconds idle_timeout = std::chrono::minutes(5);
    // How long a transfer waits for its data connection to be made (plenty on a LAN;
    // the passive listener is closed when it passes).
    std::chrono::milliseconds data_connect_timeout = std::chrono::seconds(15);
    // A data connection that moves no byte for this long is dropped (426).
    std::chrono::milliseconds data_stall_timeout = std::chrono::minutes(5);
};

class ControlHandler {
public:
    explicit ControlHandler(std::shared_ptr<const UserTable> users, HandlerOptions options = {});
    virtual ~ControlHandler() = default;

    const UserTable& users() const { return *table; }
    const HandlerOptions& options() const { return settings; }

private:
    std::shared_ptr<const UserTable> table;
    HandlerOptions settings;
};

}  // namespace ftp
