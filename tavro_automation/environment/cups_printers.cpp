#include <array>

#include "environment/printers.h"

namespace {

// The host of a device URI such as "ipp://user@host:631/printers/x" or
// "socket://[fe80::1]:9100"; empty for schemes that name no network host.
std::string network_host(std::string_view uri) {
    constexpr std::array<std::string_view, 6> NETWORK_SCHEMES = {"ipp", "ipps", "http", "https", "socket", "lpd"};
    auto separator = uri.find("://");
    if (separator == std::string_view::npos) return {};
    auto scheme = uri.substr(0, separator);
    bool network = false;
    for (auto s : NETWORK_SCHEMES) network = network || s == scheme;
    if (!network) return {};
    auto authority = uri.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        return close == std::string_view::npos ? std::string() : std::string(authority.substr(1, close - 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

}  // namespace

// Lines of `lpstat -v`: "device for NAME: URI" (the words before the name vary with
// the language; printer names hold no blanks).
std::vector<PrinterInfo> parse_cups_device_list(std::string_view output) {
    std::vector<PrinterInfo> printers;
    while (!output.empty()) {
        auto end = output.find('\n');
        auto line = output.substr(0, end);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        auto colon = line.find(": ");
        if (colon == std::string_view::npos) continue;
        auto before = line.substr(0, colon);
        auto name = before.substr(before.find_last_of(' ') == std::string_view::npos ? 0 : before.find_last_of(' ') + 1);
        auto uri = line.substr(colon + 2);
        uri = uri.substr(0, uri.find_first_of(" \t"));
        auto host = network_host(uri);
        if (!name.empty() && !host.empty()) printers.push_back({std::string(name), host});
    }
    return printers;
}
