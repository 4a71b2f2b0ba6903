#pragma once
// The device's web address: "http://" and the chosen printer's address, or DEFAULT_URL
// when no printer is listed.

#include <string>

#include "environment/local_address.h"

// "http://" followed by DEFAULT_DEVICE_HOST.
extern const std::string DEFAULT_URL;

inline std::string device_url(const std::string& host) { return "http://" + host; }

// "10.0.0.5" of "http://10.0.0.5:8080/..."; the text itself when it has no scheme.
inline std::string device_host(const std::string& url) {
    std::string rest = url;
    if (auto scheme = rest.find("://"); scheme != std::string::npos) rest.erase(0, scheme + 3);
    return rest.substr(0, rest.find_first_of(":/"));
}
