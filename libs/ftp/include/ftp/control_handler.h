#pragma once
// The standard control-connection handler: the FTP command set served to the users of
// one table. A server hands every accepted control connection to it.

#include <memory>

#include "ftp/options.h"
#include "ftp/user_table.h"

namespace ftp {

class ControlHandler {
public:
    explicit ControlHandler(std::shared_ptr<const UserTable> users, Options options = {});
    virtual ~ControlHandler() = default;

    const UserTable& users() const { return *table; }
    const Options& options() const { return settings; }

private:
    std::shared_ptr<const UserTable> table;
    Options settings;
};

}  // namespace ftp
