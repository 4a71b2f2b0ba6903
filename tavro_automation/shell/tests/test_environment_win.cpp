#include "test_environment.h"

#include <stdlib.h>

#include "platform/paths.h"
#include "platform/text.h"

namespace {
// Through the C runtime, which is where the program reads its variables; an empty
// value removes the variable there.
void set(const std::string& name, const std::optional<std::string>& value) {
    _wputenv_s(platform::to_wide(name).c_str(), value ? platform::to_wide(*value).c_str() : L"");
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name(std::move(name)), before(platform::environment_variable(this->name)) {
    set(this->name, value);
}

ScopedEnvironment::~ScopedEnvironment() { set(name, before); }
