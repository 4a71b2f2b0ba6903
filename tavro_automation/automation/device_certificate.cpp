#include "automation/device_certificate.h"

#include <algorithm>
#include <set>

#include "environment/remembered_certificates.h"

namespace {

// What a device whose port speaks only TLS, or no http:// at all, answers a plain request.
const std::set<std::string> REFUSED_LIKE = {"net::ERR_CONNECTION_REFUSED", "net::ERR_EMPTY_RESPONSE",
                                            "net::ERR_CONNECTION_RESET", "net::ERR_CONNECTION_CLOSED",
                                            "net::ERR_INVALID_HTTP_RESPONSE"};
// How much of the fingerprint the log shows: enough to compare by eye with the device's page.
constexpr std::size_t FINGERPRINT_SHOWN = 23;  // 8 bytes: "AB:CD:EF:01:23:45:67:89"

std::string authority_of(const std::string& url) {
    std::string rest = url;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos) rest.erase(0, scheme + 3);
    if (const auto path = rest.find_first_of("/?#"); path != std::string::npos) rest.erase(path);
    if (const auto user = rest.rfind('@'); user != std::string::npos) rest.erase(0, user + 1);
    return rest;
}

std::string scheme_of(const std::string& url) {
    const auto end = url.find("://");
    std::string scheme = end == std::string::npos ? "" : url.substr(0, end);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

// "10.0.0.5" or "10.0.0.5:8080" of the authority; the port empty when none is given.
std::pair<std::string, std::string> host_and_port(const std::string& authority) {
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return {authority, ""};
        const std::string port = close + 1 < authority.size() && authority[close + 1] == ':'
                                     ? authority.substr(close + 2) : "";
        return {authority.substr(0, close + 1), port};
    }
    const auto colon = authority.rfind(':');
    if (colon == std::string::npos) return {authority, ""};
    return {authority.substr(0, colon), authority.substr(colon + 1)};
}

void handle_certificate(const browser::NavigationError& error, const std::string& device_url,
                        const CertificateTrust& trust, const LogCallback& log, bool restarted) {
    const std::string device_host = url_host(device_url);
    const std::string host = error.failed_url().empty() ? device_host : url_host(error.failed_url());
    if (host != device_host) throw CertificateOfAnotherHost(host, error.what());
    if (trust.file.empty()) throw error;
    const browser::Certificate& shown = *error.certificate();
    const auto known = remembered_certificate(trust.file, host);
    if (known && known->sha256_fingerprint == shown.sha256_fingerprint) {
        // Remembered by a visit beside this one (a device list's rows) after this browser
        // had started: once more with its key. A browser given the key that refuses the
        // certificate anyway is told as is.
        if (restarted) throw error;
        throw RestartAcceptingCertificate{known->spki_sha256};
    }
    if (known && !trust.trust_new) throw CertificateChanged(known->sha256_fingerprint, shown.sha256_fingerprint);
    // Another certificate again, right after one was taken: not a second time in a visit.
    if (restarted) throw error;
    remember_certificate(trust.file, host, {shown.sha256_fingerprint, shown.spki_sha256});
    log("복합기(" + authority_of(device_url) + ")의 인증서를 기억했습니다 (SHA-256 " +
        shown.sha256_fingerprint.substr(0, FINGERPRINT_SHOWN) + "…). 다음부터는 이 인증서와 비교합니다.");
    throw RestartAcceptingCertificate{shown.spki_sha256};
}

}  // namespace

CertificateChanged::CertificateChanged(const std::string& remembered, const std::string& shown)
    : std::runtime_error("certificate changed: remembered SHA-256 " + remembered + ", shown " + shown) {}

CertificateOfAnotherHost::CertificateOfAnotherHost(std::string host, const std::string& detail)
    : std::runtime_error(detail), host_(std::move(host)) {}

std::string url_host(const std::string& url) {
    std::string host = host_and_port(authority_of(url)).first;
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    return host;
}

std::optional<std::string> https_address(const std::string& url) {
    if (scheme_of(url) != "http") return std::nullopt;
    const std::string rest = url.substr(url.find("://") + 3);
    const std::string authority = authority_of(url);
    const auto [host, port] = host_and_port(authority);
    const std::string tail = rest.substr(rest.find(authority) + authority.size());
    return "https://" + host + (port.empty() || port == "80" ? "" : ":" + port) + tail;
}

std::string certificate_question(const std::string& device_url) {
    return "복합기(" + authority_of(device_url) +
           ")의 인증서가 지난번에 기억한 인증서와 다릅니다. 복합기를 바꿨거나 인증서를 새로 만들었을 수도 있지만, "
           "누군가 이 PC와 복합기 사이에서 통신을 가로채고 있을 수도 있습니다. 복합기 관리 화면이나 담당자에게 인증서가 "
           "바뀐 까닭을 확인하세요.\n\n바뀐 것이 맞으면 '예'를 누르세요. 새 인증서를 기억하고 작업을 다시 실행합니다. "
           "확실하지 않으면 '아니요'를 누르세요.";
}

std::vector<std::string> accepted_certificate_keys(const CertificateTrust& trust, const std::string& device_url) {
    if (trust.file.empty()) return {};
    const auto known = remembered_certificate(trust.file, url_host(device_url));
    return known ? std::vector<std::string>{known->spki_sha256} : std::vector<std::string>{};
}

void open_device_page(browser::Page& page, const std::string& url, const CertificateTrust& trust, const LogCallback& log,
                      bool restarted) {
    try {
        page.navigate(url);
        return;
    } catch (const browser::NavigationError& first) {
        if (first.certificate()) handle_certificate(first, url, trust, log, restarted);
        const auto https = REFUSED_LIKE.count(first.network_error()) ? https_address(url) : std::nullopt;
        if (!https) throw;
        try {
            page.navigate(*https);
            return;
        } catch (const browser::NavigationError& second) {
            if (second.certificate()) handle_certificate(second, url, trust, log, restarted);
            // The device is as unreachable as the first address said; both for support.
            throw browser::NavigationError(std::string(first.what()) + "; then " + second.what(),
                                           first.network_error());
        }
    }
}
