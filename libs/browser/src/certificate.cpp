#include "certificate.h"

namespace browser::detail {

namespace {

// One DER element at bytes[at]: where its contents start and end; nothing when malformed.
struct Element {
    unsigned char tag;
    std::size_t start, contents, end;
};

std::optional<Element> element_at(const std::string& bytes, std::size_t at, std::size_t limit) {
    if (at + 2 > limit) return std::nullopt;
    const auto tag = static_cast<unsigned char>(bytes[at]);
    std::size_t length = static_cast<unsigned char>(bytes[at + 1]);
    std::size_t contents = at + 2;
    if (length & 0x80) {
        const std::size_t digits = length & 0x7F;
        if (digits == 0 || digits > 4 || contents + digits > limit) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < digits; ++i) length = (length << 8) | static_cast<unsigned char>(bytes[contents + i]);
        contents += digits;
    }
    if (contents + length > limit) return std::nullopt;
    return Element{tag, at, contents, contents + length};
}

constexpr unsigned char SEQUENCE = 0x30;
constexpr unsigned char EXPLICIT_VERSION = 0xA0;

std::string hex_with_colons(const std::string& bytes) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        if (!out.empty()) out += ':';
        out += {DIGITS[c >> 4], DIGITS[c & 15]};
    }
    return out;
}

}  // namespace

std::optional<Certificate> certificate_from_der(const std::string& der) {
    // Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version OPTIONAL, serial,
    // signature, issuer, validity, subject, subjectPublicKeyInfo, ... }, ... }
    const auto certificate = element_at(der, 0, der.size());
    if (!certificate || certificate->tag != SEQUENCE) return std::nullopt;
    const auto tbs = element_at(der, certificate->contents, certificate->end);
    if (!tbs || tbs->tag != SEQUENCE) return std::nullopt;
    std::size_t at = tbs->contents;
    auto field = element_at(der, at, tbs->end);
    if (field && field->tag == EXPLICIT_VERSION) field = element_at(der, at = field->end, tbs->end);
    for (int skipped = 0; field && skipped < 5; ++skipped) field = element_at(der, at = field->end, tbs->end);
    if (!field || field->tag != SEQUENCE) return std::nullopt;
    Certificate out;
    out.sha256_fingerprint = hex_with_colons(sha256(der));
    out.spki_sha256 = encode_base64(sha256(der.substr(field->start, field->end - field->start)));
    return out;
}

std::string decode_base64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int held = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;  // padding and line breaks
        bits = (bits << 6) | static_cast<unsigned>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    return out;
}

std::string encode_base64(const std::string& bytes) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += DIGITS[n >> 18];
        out += DIGITS[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? DIGITS[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? DIGITS[n & 63] : '=';
    }
    return out;
}

}  // namespace browser::detail
