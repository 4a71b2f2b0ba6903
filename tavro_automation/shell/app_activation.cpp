// The activation channel: a later start of Tavro asks this one to show its window.
#include "shell/app.h"

void App::start_activation_server() {}

void App::activation_loop() {}
