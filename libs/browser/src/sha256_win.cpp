// SHA-256 from Windows' own cryptography (BCrypt).
#include <windows.h>
#include <bcrypt.h>

#include "certificate.h"

namespace browser::detail {

std::string sha256(const std::string& bytes) {
    std::string digest(32, '\0');
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        throw Error("SHA-256 failed: no provider");
    const NTSTATUS status =
        BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                   static_cast<ULONG>(bytes.size()), reinterpret_cast<PUCHAR>(digest.data()), 32);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (status != 0) throw Error("SHA-256 failed");
    return digest;
}

}  // namespace browser::detail
