#pragma once
// The local calendar time of a moment, on both systems.

#include <chrono>
#include <ctime>

namespace ftp {

inline std::tm local_time(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return local;
}

}  // namespace ftp
