#pragma once
// Login sessions of the device's web pages: a random token in a cookie, kept on the
// device's side, ended by the logout.

#include <mutex>
#include <set>
#include <string>

class Sessions {
public:
    std::string open();                       // a new token
    bool is_open(const std::string& token) const;
    bool close(const std::string& token);     // false when it was not open
    std::size_t count() const;
    std::size_t most_open() const;  // the most sessions open at one time since the last clear
    void clear();

private:
    mutable std::mutex mutex;
    std::set<std::string> tokens;
    std::size_t most = 0;
};

inline constexpr const char* SESSION_COOKIE = "DEVSESSION";
