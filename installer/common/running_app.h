#pragma once

namespace setup {

// Force-ends every running Tavro.exe (taskkill /IM Tavro.exe /F). No running Tavro is no
// error, so taskkill's outcome is not looked at. Throws std::runtime_error when taskkill
// cannot be started.
void end_running_app();

}  // namespace setup
