#pragma once
// A self-signed certificate made at test time, as a device makes its own: the key and
// the certificate (PEM) for 127.0.0.1 and localhost, made with the openssl program.

#include <filesystem>

struct TestCertificate {
    std::filesystem::path certificate, key;
};

// Files named name.crt and name.key in the folder; a new key every call. Throws
// std::runtime_error when openssl is missing or fails.
TestCertificate make_test_certificate(const std::filesystem::path& folder, const std::string& name);
