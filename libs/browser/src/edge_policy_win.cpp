#include "edge_policy.h"

#include <windows.h>

namespace browser::detail {

namespace {

constexpr wchar_t POLICY_KEY[] = L"SOFTWARE\\Policies\\Microsoft\\Edge";

std::optional<DWORD> policy_value(HKEY root, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(root, POLICY_KEY, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<ForbiddingPolicy> edge_policy_forbidding_remote_control() {
    struct Rule {
        const wchar_t* name;
        const char* utf8_name;
        DWORD forbidding;
    };
    const Rule rules[] = {{L"RemoteDebuggingAllowed", "RemoteDebuggingAllowed", 0},
                          {L"DeveloperToolsAvailability", "DeveloperToolsAvailability", 2}};
    const std::pair<HKEY, const char*> roots[] = {{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                                                  {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"}};
    // The machine's value holds where both set one, as Edge reads them; the user's only
    // where the machine sets none.
    for (const Rule& rule : rules)
        for (const auto& [root, root_name] : roots)
            if (const auto value = policy_value(root, rule.name)) {
                if (*value == rule.forbidding)
                    return ForbiddingPolicy{rule.utf8_name, std::string(root_name) +
                                                                "\\SOFTWARE\\Policies\\Microsoft\\Edge\\" +
                                                                rule.utf8_name + " = " + std::to_string(*value)};
                break;
            }
    return std::nullopt;
}

}  // namespace browser::detail
