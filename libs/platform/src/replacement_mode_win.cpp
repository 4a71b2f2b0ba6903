#include "replacement_mode.h"

namespace platform::detail {

void give_replacement_the_mode_of(const std::filesystem::path&, const std::filesystem::path&) {}

}  // namespace platform::detail
