#pragma once
// What identifies a certificate the browser was shown: SHA-256 of the whole certificate
// (its fingerprint, as people compare them) and of its public key (as the browser's
// --ignore-certificate-errors-spki-list takes it).

#include <optional>
#include <string>

#include "browser/browser.h"

namespace browser::detail {

// From the certificate's DER bytes; empty when they are no X.509 certificate.
std::optional<Certificate> certificate_from_der(const std::string& der);

// SHA-256 of the bytes (the system's own implementation).
std::string sha256(const std::string& bytes);

std::string decode_base64(const std::string& text);
std::string encode_base64(const std::string& bytes);

}  // namespace browser::detail
