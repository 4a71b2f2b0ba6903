#include "device_url.h"

#include <algorithm>
#include <cctype>

namespace {

// Where the authority ("user:password@host:port") lies in url; npos when the url has none.
struct Authority {
    std::size_t begin = std::string_view::npos;
    std::size_t end = std::string_view::npos;
};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view scheme_of(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = url[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return url.substr(0, colon);
}

Authority authority_of(std::string_view url) {
    const std::string_view scheme = scheme_of(url);
    if (scheme.empty() || url.substr(scheme.size() + 1, 2) != "//") return {};
    const std::size_t begin = scheme.size() + 3;
    // Browsers end the authority of web urls at a backslash as at a slash.
    const std::size_t end = std::min(url.find_first_of("/?#\\", begin), url.size());
    return {begin, end};
}

bool has_blank_or_control(std::string_view url) {
    return std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

}  // namespace

std::string url_without_userinfo(std::string_view url) {
    const Authority authority = authority_of(url);
    if (authority.begin == std::string_view::npos) return std::string(url);
    const std::size_t at = url.substr(authority.begin, authority.end - authority.begin).rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    return std::string(url.substr(0, authority.begin)) + std::string(url.substr(authority.begin + at + 1));
}

std::optional<std::string> device_url_refusal(std::string_view url) {
    if (has_blank_or_control(url))
        return std::string("url에 공백이나 제어 문자가 있습니다. 복합기 웹 주소만 적으세요 (예: http://10.0.0.5).");
    const std::string shown = url_without_userinfo(url);
    const std::string scheme = lower(scheme_of(url));
    const Authority authority = authority_of(url);
    if ((scheme != "http" && scheme != "https") || authority.begin == std::string_view::npos)
        return "http:// 또는 https://로 시작하는 복합기 웹 주소만 방문합니다: " + shown;
    std::string_view host = url.substr(authority.begin, authority.end - authority.begin);
    if (host.find('@') != std::string_view::npos)
        return "url에 사용자 정보(이름:비밀번호@)가 있어 방문하지 않습니다. url에서 지우고 로그인 ID는 login_id 열이나 "
               "--login-id로, 비밀번호는 환경 변수 TAVRO_LOGIN_PASSWORD로 주세요: " + shown;
    // The host is what stands before the port; an IPv6 address is bracketed.
    if (!host.empty() && host.front() != '[') host = host.substr(0, host.rfind(':'));
    if (host.empty() || host == "[]") return "url에 복합기의 주소(호스트)가 없습니다: " + shown;
    return std::nullopt;
}

std::string device_address(std::string_view url) {
    const Authority authority = authority_of(url);
    if (authority.begin == std::string_view::npos) return lower(url);
    const std::string host_and_port = lower(url.substr(authority.begin, authority.end - authority.begin));
    // A port follows the last colon, unless that colon lies inside an IPv6 address's brackets.
    const std::size_t colon = host_and_port.rfind(':');
    if (colon != std::string::npos && host_and_port.find(']', colon) == std::string::npos) return host_and_port;
    return host_and_port + (lower(scheme_of(url)) == "https" ? ":443" : ":80");
}
