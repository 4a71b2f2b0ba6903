#pragma once
// The device's web address: "http://" and the chosen printer's address, or DEFAULT_URL
// when no printer is listed.

#include <string>

#include "environment/local_address.h"

// "http://" followed by DEFAULT_DEVICE_HOST.
extern const std::string DEFAULT_URL;

inline std::string device_url(const std::string& host) { return "http://" + host; }
