#include "sessions.h"

#include <algorithm>
#include <cstdio>
#include <random>

std::string Sessions::open() {
    static thread_local std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        token += part;
    }
    std::lock_guard lock(mutex);
    tokens.insert(token);
    most = std::max(most, tokens.size());
    return token;
}

bool Sessions::is_open(const std::string& token) const {
    std::lock_guard lock(mutex);
    return tokens.count(token) > 0;
}

bool Sessions::close(const std::string& token) {
    std::lock_guard lock(mutex);
    return tokens.erase(token) > 0;
}

std::size_t Sessions::count() const {
    std::lock_guard lock(mutex);
    return tokens.size();
}

void Sessions::clear() {
    std::lock_guard lock(mutex);
    tokens.clear();
    most = 0;
}

std::size_t Sessions::most_open() const {
    std::lock_guard lock(mutex);
    return most;
}
