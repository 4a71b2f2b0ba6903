#include "ftp/user_table.h"

namespace ftp {

namespace {
constexpr std::string_view ANONYMOUS = "anonymous";
}

void UserTable::add_anonymous(const std::filesystem::path& home, Rights rights) {
    users.push_back(User{std::string(ANONYMOUS), home, rights});
}

const User* UserTable::find(std::string_view name) const {
    for (const auto& user : users) {
        if (user.name == name) return &user;
    }
    return nullptr;
}

bool UserTable::accepts(const User& user, std::string_view) const {
    return user.name == ANONYMOUS;
}

}  // namespace ftp
