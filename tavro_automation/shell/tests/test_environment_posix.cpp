#include "test_environment.h"

#include <cstdlib>

namespace {
void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name(std::move(name)) {
    if (const char* old = std::getenv(this->name.c_str())) before = old;
    set(this->name, value);
}

ScopedEnvironment::~ScopedEnvironment() { set(name, before); }
