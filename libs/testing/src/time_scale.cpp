#include "testing/time_scale.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testing_support {

double time_scale() {
    static const double scale = [] {
        const char* text = std::getenv("TAVRO_TEST_TIME_SCALE");
        if (!text || !*text) return 1.0;
        char* end = nullptr;
        double value = std::strtod(text, &end);
        if (*end != '\0' || !std::isfinite(value) || value <= 0)
            throw std::invalid_argument(std::string("TAVRO_TEST_TIME_SCALE must be a positive number, not \"") + text +
                                        "\"");
        return value;
    }();
    return scale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(std::ceil(limit.count() * time_scale())));
}

}  // namespace testing_support
