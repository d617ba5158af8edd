// Property test: the runtime's digests agree with OpenSSL on every message
// length from 0 to 1000 bytes, with HMAC keys of varied lengths.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <vector>

#include "rt_crypto.h"

namespace {

// Deterministic bytes covering all values, including those >= 0x80.
std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return v;
}

std::vector<uint8_t> openssl_digest(const EVP_MD* md, const std::vector<uint8_t>& m) {
    std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    EXPECT_EQ(EVP_Digest(m.data(), m.size(), out.data(), &len, md, nullptr), 1);
    out.resize(len);
    return out;
}

TEST(CryptoOpenSsl, DigestsAgreeForEveryLengthUpTo1000) {
    for (size_t n = 0; n <= 1000; n++) {
        std::vector<uint8_t> m = pattern(n, static_cast<uint32_t>(n));
        std::vector<uint8_t> sha256(32), md5(16), sha512(64);
        vyr_sha256(m.data(), n, sha256.data());
        vyr_md5(m.data(), n, md5.data());
        vyr_sha512(m.data(), n, sha512.data());
        ASSERT_EQ(sha256, openssl_digest(EVP_sha256(), m)) << "SHA-256, length " << n;
        ASSERT_EQ(md5, openssl_digest(EVP_md5(), m)) << "MD5, length " << n;
        ASSERT_EQ(sha512, openssl_digest(EVP_sha512(), m)) << "SHA-512, length " << n;
    }
}

TEST(CryptoOpenSsl, HmacAgreesForEveryLengthUpTo1000) {
    for (size_t n = 0; n <= 1000; n++) {
        std::vector<uint8_t> m = pattern(n, static_cast<uint32_t>(n) + 7);
        std::vector<uint8_t> key = pattern(n % 150, static_cast<uint32_t>(n) + 99);
        std::vector<uint8_t> mine(32), theirs(EVP_MAX_MD_SIZE);
        unsigned int len = 0;
        vyr_hmac_sha256(key.data(), key.size(), m.data(), n, mine.data());
        // OpenSSL refuses a NULL key even of length 0: hand it a real address.
        static const uint8_t none = 0;
        const uint8_t* k = key.empty() ? &none : key.data();
        const uint8_t* d = m.empty() ? &none : m.data();
        ASSERT_NE(HMAC(EVP_sha256(), k, static_cast<int>(key.size()), d, n, theirs.data(), &len),
                  nullptr);
        theirs.resize(len);
        ASSERT_EQ(mine, theirs) << "message " << n << ", key " << key.size();
    }
}

}  // namespace
