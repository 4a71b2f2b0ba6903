#pragma once
// The certificates of devices that Tavro accepted although the system does not trust
// them (a device's own self-signed one), by host: the file "tavro_certificates.json"
// beside the settings file, shared by the window and tavroctl. It holds fingerprints
// only, never a password.

#include <filesystem>
#include <optional>
#include <string>

struct RememberedCertificate {
    std::string sha256_fingerprint;  // "AB:CD:..." of the whole certificate
    std::string spki_sha256;         // base64 SHA-256 of its public key
};

std::filesystem::path remembered_certificates_file();

// The certificate remembered for the host; none when the file or the host is missing,
// or the file cannot be read as this format.
std::optional<RememberedCertificate> remembered_certificate(const std::filesystem::path& file,
                                                            const std::string& host);

// Remembers (or replaces) the host's certificate, keeping the others, also those that
// other threads of this process remember at the same time; the file is made with its
// folder when missing and replaced in one step. Throws std::runtime_error.
void remember_certificate(const std::filesystem::path& file, const std::string& host,
                          const RememberedCertificate& certificate);
