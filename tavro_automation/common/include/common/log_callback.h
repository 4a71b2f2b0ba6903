#pragma once

#include <functional>
#include <string>

// Takes one line of text; called from the worker thread and from dialog handlers.
using LogCallback = std::function<void(const std::string&)>;
