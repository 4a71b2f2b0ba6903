// Edge's company policies are read on Windows only.
#include "edge_policy.h"

namespace browser::detail {

std::optional<ForbiddingPolicy> edge_policy_forbidding_remote_control() { return std::nullopt; }

}  // namespace browser::detail
