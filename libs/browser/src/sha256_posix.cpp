// SHA-256 from OpenSSL's libcrypto.
#include <openssl/evp.h>

#include "certificate.h"

namespace browser::detail {

std::string sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr))
        throw Error("SHA-256 failed");
    return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace browser::detail
