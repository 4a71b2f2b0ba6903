#include "ftp/control_handler.h"

#include <stdexcept>

namespace ftp {

ControlHandler::ControlHandler(std::shared_ptr<const UserTable> users, Options options)
    : table(std::move(users)), settings(std::move(options)) {
    if (!table) throw std::invalid_argument("an FTP control handler needs a user table");
}

}  // namespace ftp
