#pragma once
// Opening the device's first page, as devices serve it: an http:// address that the
// device refuses is tried as https:// on the same host, and a certificate the browser
// does not trust (a device's own self-signed one) is accepted for the device's host
// only: remembered on first sight, compared on every later visit.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <browser/browser.h>

#include "automation/automate.h"

struct CertificateTrust {
    std::filesystem::path file;      // the remembered certificates; empty: none is accepted
    bool trust_new = false;          // a certificate other than the remembered one replaces it
};

// The device's host showed another certificate than the one remembered for it.
class CertificateChanged : public std::runtime_error {
public:
    CertificateChanged(const std::string& remembered, const std::string& shown);
};

// A certificate the browser does not trust, on a host other than the device's.
class CertificateOfAnotherHost : public std::runtime_error {
public:
    CertificateOfAnotherHost(std::string host, const std::string& detail);
    const std::string& host() const { return host_; }

private:
    std::string host_;
};

// A certificate was remembered just now: the browser must start again accepting its key.
struct RestartAcceptingCertificate {
    std::string key;
};

// "10.0.0.5" of "http://10.0.0.5:8080/web/" ("[fe80::1]" keeps its brackets); lower case.
std::string url_host(const std::string& url);

// The https:// address on the same host for an http:// one (its port kept unless it is
// the default 80); none for other addresses.
std::optional<std::string> https_address(const std::string& url);

// The window's yes/no question after a visit stopped for a changed certificate: what it
// may mean, what to check, and that yes accepts the new one and runs the visit again.
inline constexpr char CERTIFICATE_QUESTION_TITLE[] = "복합기 인증서 확인";
std::string certificate_question(const std::string& device_url);

// The public keys to start the browser with: the one remembered for the device's host.
std::vector<std::string> accepted_certificate_keys(const CertificateTrust& trust, const std::string& device_url);

// Navigates to the device's first page. restarted: the browser already accepts a
// certificate remembered during this visit (no second restart). Throws the browser's
// NavigationError, CertificateChanged, CertificateOfAnotherHost or
// RestartAcceptingCertificate; a certificate remembered here is logged once.
void open_device_page(browser::Page& page, const std::string& url, const CertificateTrust& trust, const LogCallback& log,
                      bool restarted);
