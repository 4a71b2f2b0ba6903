#pragma once

#include <string>
#include <string_view>

// Text made safe for HTML content and attribute values.
std::string escape_html(std::string_view text);

// A whole document of the device's web pages with their common look. A device with a
// delay shows the parts marked class="content" only delay_ms after the page has loaded.
std::string device_document(std::string_view title, std::string_view body, int delay_ms,
                            std::string_view script = {});
