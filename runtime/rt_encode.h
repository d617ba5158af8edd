/* Digests, encodings, password hashes and random values: the language's builtins over them.
 *
 * Byte vectors hold one int64_t element per byte (0 to 255), the form of a language
 * Vec<u8>; functions that take one also accept single-byte elements. Digest and random
 * results are new vectors the caller owns. Random values come from the system's secure
 * source; the program ends with a message if that source fails.
 */
#ifndef VYR_RT_ENCODE_H
#define VYR_RT_ENCODE_H

#include <stdint.h>

#include "rt_option.h"
#include "rt_string.h"
#include "rt_vec.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The 32-byte SHA-256, 64-byte SHA-512 and 16-byte MD5 digests of data's bytes (the
 * builtins sha256, sha512 and md5). */
VyrVec rt_sha256(rt_string_t data);
VyrVec rt_sha512(rt_string_t data);
VyrVec rt_md5(rt_string_t data);

/* The 32-byte HMAC-SHA256 of message's bytes under key's bytes (the builtin hmac_sha256). */
VyrVec rt_hmac_sha256(rt_string_t key, rt_string_t message);

/* count bytes from the secure source (the builtin random_bytes); a count below 0 ends the
 * program with a message. */
VyrVec rt_random_bytes(int64_t count);

/* A number from low to high, both included, drawn from the secure source with every value
 * equally likely; low above high ends the program with a message. */
int64_t random_int(int64_t low, int64_t high);

/* The bytes as lower-case hex, two digits each; an element that is no byte ends the program
 * with a message naming it. */
rt_string_t bytes_to_hex(VyrVec bytes);

/* s's bytes as lower-case hex, two digits each. */
rt_string_t hex_encode(rt_string_t s);

/* The bytes that hex text spells (either case). Ok: ptr_val -> heap VyrVec of bytes (caller
 * frees the block and the record). Err: ptr_val -> heap rt_string_t naming what is wrong (an
 * odd number of digits, or the first character that is no hex digit). */
VyrResult hex_decode(rt_string_t hex);

/* The text of a byte vector checked as UTF-8 (the builtin String.from_utf8): Ok with a heap
 * rt_string_t holding the bytes as they are; Err naming an element that is no byte, or the
 * offset of the first byte that begins no well-formed UTF-8 sequence (a stray continuation
 * byte, a cut sequence, an overlong form, a surrogate, a code point beyond U+10FFFF). */
VyrResult rt_string_from_utf8(VyrVec bytes);

/* s's bytes in standard base64 (RFC 4648 alphabet, '=' padding). */
rt_string_t base64_encode(rt_string_t s);

/* The bytes that base64 text spells, padded or not; the same Ok and Err forms as
 * hex_decode (a character outside the alphabet, '=' before the end, or a length no base64
 * text has). */
VyrResult base64_decode(rt_string_t text);

/* A salted, deliberately slow hash of password for storing: PBKDF2-HMAC-SHA256 with a fresh
 * 16-byte salt from the secure source and VYR_PASSWORD_ITERATIONS iterations, as the text
 * "pbkdf2-sha256$<iterations>$<salt>$<hash>" with salt and 32-byte hash in base64. The
 * password itself is not kept in it. */
#define VYR_PASSWORD_ITERATIONS 600000
rt_string_t hash_password(rt_string_t password);

/* 1 when password is the one stored was made from by hash_password, else 0 (also for a
 * stored text of another form, or one asking for more than 10,000,000 iterations). The
 * hashes are compared in constant time. */
int verify_password(rt_string_t password, rt_string_t stored);

/* 1 when a and b are equal, or differ by at most 1e-9 times the larger of 1, |a| and |b|;
 * 0 otherwise, for NaN, and for an infinity beside any other value. */
int is_close(double a, double b);

#ifdef __cplusplus
}
#endif

#endif /* VYR_RT_ENCODE_H */
