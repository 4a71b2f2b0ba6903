#pragma once
// The uninstall entry under HKEY_LOCAL_MACHINE, always in the 64-bit registry view
// (the programs are 64-bit, and a 32-bit helper must not land in WOW6432Node).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace setup {

// One value of the key: text (REG_SZ) or a number (REG_DWORD).
struct RegistryValue {
    std::string name;
    std::variant<std::string, std::uint32_t> data;
};

// Creates or opens the key and sets each value, in the given order.
// Throws std::runtime_error naming the key or the value and the system's reason.
void write_uninstall_key(const std::vector<RegistryValue>& values);

// A text value the installer recorded (InstallLocation, say); empty when the key or the
// value is absent or unreadable.
std::optional<std::string> recorded_value(const char* name);

// Deletes the key with its values. A key that is not there is no error (returns false).
// Throws std::runtime_error when the key exists but cannot be deleted.
bool delete_uninstall_key();

}  // namespace setup
