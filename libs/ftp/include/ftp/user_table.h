#pragma once
// Who may log in, where their root is and what they may do there.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ftp {

// What a logged-in user may do. Commands that need none of these (login, PWD, TYPE,
// PASV, NOOP, QUIT and the like) are open to every logged-in user.
enum class Right : unsigned {
    CHANGE_DIRECTORY = 1u << 0,  // CWD, CDUP
    LIST = 1u << 1,              // LIST, NLST, MLSD, MLST, SIZE, MDTM, STAT with a path
    STORE = 1u << 2,             // STOR, STOU
    RETRIEVE = 1u << 3,          // RETR
    APPEND = 1u << 4,            // APPE
    REMOVE = 1u << 5,            // DELE, RMD
    RENAME = 1u << 6,            // RNFR, RNTO
    MAKE_DIRECTORY = 1u << 7,    // MKD
    CHANGE_MODE = 1u << 8,       // SITE CHMOD
    CHANGE_TIME = 1u << 9,       // MFMT, MDTM with a time
};

class Rights {
public:
    constexpr Rights() = default;
    constexpr Rights(Right r) : bits(static_cast<unsigned>(r)) {}
    constexpr Rights operator|(Rights other) const { return from_bits(bits | other.bits); }
    constexpr bool has(Right r) const { return (bits & static_cast<unsigned>(r)) != 0; }
    constexpr bool operator==(const Rights&) const = default;
private:
    static constexpr Rights from_bits(unsigned b) { Rights r; r.bits = b; return r; }
    unsigned bits = 0;
};

constexpr Rights operator|(Right a, Right b) { return Rights(a) | Rights(b); }

struct User {
    std::string name;
    std::filesystem::path home;  // the user's root; nothing outside it is reachable
    Rights rights;
};

class UserTable {
public:
    // The user "anonymous", who logs in with any password (the empty one too).
    void add_anonymous(const std::filesystem::path& home, Rights rights);

    // The user of that exact name, or nullptr.
    const User* find(std::string_view name) const;

    // Whether the password lets that user in. Anonymous users take any password.
    bool accepts(const User& user, std::string_view password) const;

private:
    std::vector<User> users;
};

}  // namespace ftp
