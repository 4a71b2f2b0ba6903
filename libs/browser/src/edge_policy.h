#pragma once
// The company policies under which Edge cannot be driven: RemoteDebuggingAllowed = 0
// takes away the remote debugging pipe, DeveloperToolsAvailability = 2 the DevTools
// protocol with it. Read from the machine's and the user's policy keys (Windows only).

#include <optional>
#include <string>

namespace browser::detail {

struct ForbiddingPolicy {
    std::string name;   // "RemoteDebuggingAllowed"
    std::string where;  // "HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Microsoft\Edge = 0"
};

// The first policy that forbids it; none where no policy does (and off Windows).
std::optional<ForbiddingPolicy> edge_policy_forbidding_remote_control();

}  // namespace browser::detail
