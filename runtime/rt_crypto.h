/* Message digests and random bytes for C code written against the runtime.
 *
 * SHA-256 and SHA-512 follow FIPS 180-4, MD5 follows RFC 1321, HMAC follows
 * RFC 2104 with SHA-256 as its hash. Every function works on caller-provided
 * buffers, keeps no state between calls and may run on any thread. None checks
 * its pointers: data may be NULL only when its length is 0.
 *
 * On Windows, vyr_random_bytes uses BCryptGenRandom: programs link -lbcrypt.
 */
#ifndef VYR_RT_CRYPTO_H
#define VYR_RT_CRYPTO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VYR_SHA256_SIZE 32
#define VYR_SHA512_SIZE 64
#define VYR_MD5_SIZE 16

/* Writes the 32-byte SHA-256 digest of the len bytes at data into out. */
void vyr_sha256(const void* data, size_t len, uint8_t* out);

/* Writes the 64-byte SHA-512 digest of the len bytes at data into out. */
void vyr_sha512(const void* data, size_t len, uint8_t* out);

/* Writes the 16-byte MD5 digest of the len bytes at data into out. */
void vyr_md5(const void* data, size_t len, uint8_t* out);

/* Writes the 32-byte HMAC-SHA256 of the message under the key into out. */
void vyr_hmac_sha256(const void* key, size_t key_len, const void* msg, size_t msg_len,
                     uint8_t* out);

/* Fills the n bytes at buffer from the operating system's secure generator.
 * Aborts the program with a message when that source fails, rather than hand
 * out predictable bytes. n 0 writes nothing. */
void vyr_random_bytes(uint8_t* buffer, size_t n);

/* Writes the lower-case hex form of the SHA-256 digest (64 digits and a
 * terminator, 65 bytes) into out. */
void vyr_sha256_hex(const void* data, size_t len, char* out);

/* Writes the lower-case hex form of the MD5 digest (32 digits and a
 * terminator, 33 bytes) into out. */
void vyr_md5_hex(const void* data, size_t len, char* out);

/* Writes the n bytes at bytes as lower-case hex (2n digits and a terminator)
 * into out, which holds at least 2n + 1 bytes. */
void vyr_hex_encode(const uint8_t* bytes, size_t n, char* out);

/* SHA-256's compression of count whole 64-byte blocks at p into state, by the
 * portable code, by the CPU's SHA instructions, and by AVX2 and BMI2 on
 * x86-64; the last two return 0 and do nothing where the CPU lacks what they
 * use. vyr_sha256 takes the first of SHA instructions, AVX2 and BMI2, portable
 * code that the CPU can run; all three are declared so that tests can hold
 * them against each other. */
void vyr_sha256_compress_portable(uint32_t state[8], const uint8_t* p, size_t count);
int vyr_sha256_compress_cpu(uint32_t state[8], const uint8_t* p, size_t count);
int vyr_sha256_compress_avx2(uint32_t state[8], const uint8_t* p, size_t count);

/* Writes out_len bytes of PBKDF2-HMAC-SHA256 (RFC 8018) of the password with the salt and
 * the iteration count (at least 1) into out. */
void vyr_pbkdf2_hmac_sha256(const void* password, size_t password_len, const void* salt,
                            size_t salt_len, uint32_t iterations, uint8_t* out, size_t out_len);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_CRYPTO_H */
