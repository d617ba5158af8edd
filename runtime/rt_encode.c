/* Digests, encodings, password hashes and random values over the language's strings and
 * byte vectors; the digests themselves and PBKDF2 live in the crypto module. */
#include "rt_encode.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rt_crypto.h"
#include "rt_panic.h"
#include "rt_result.h"

static size_t byte_count(rt_string_t s) {
    return (s.data != NULL && s.length > 0) ? (size_t)s.length : 0;
}

VyrVec rt_sha256(rt_string_t data) {
    uint8_t d[VYR_SHA256_SIZE];
    vyr_sha256(data.data, byte_count(data), d);
    return rt_vec_from_bytes(d, sizeof d);
}

VyrVec rt_sha512(rt_string_t data) {
    uint8_t d[VYR_SHA512_SIZE];
    vyr_sha512(data.data, byte_count(data), d);
    return rt_vec_from_bytes(d, sizeof d);
}

VyrVec rt_md5(rt_string_t data) {
    uint8_t d[VYR_MD5_SIZE];
    vyr_md5(data.data, byte_count(data), d);
    return rt_vec_from_bytes(d, sizeof d);
}

VyrVec rt_hmac_sha256(rt_string_t key, rt_string_t message) {
    uint8_t d[VYR_SHA256_SIZE];
    vyr_hmac_sha256(key.data, byte_count(key), message.data, byte_count(message), d);
    return rt_vec_from_bytes(d, sizeof d);
}

VyrVec rt_random_bytes(int64_t count) {
    if (count < 0) rt_panic("random_bytes of a negative count (%lld)", (long long)count);
    uint8_t* raw = rt_xmalloc((size_t)count);
    vyr_random_bytes(raw, (size_t)count);
    VyrVec v = rt_vec_from_bytes(raw, (size_t)count);
    free(raw);
    return v;
}

static uint64_t random_u64(void) {
    uint64_t x;
    vyr_random_bytes((uint8_t*)&x, sizeof x);
    return x;
}

int64_t random_int(int64_t low, int64_t high) {
    if (low > high) {
        rt_panic("random_int: the lower bound %lld is above the upper bound %lld", (long long)low,
                 (long long)high);
    }
    uint64_t span = (uint64_t)high - (uint64_t)low; /* values in the range, less one */
    if (span == UINT64_MAX) return (int64_t)random_u64();
    uint64_t n = span + 1;
    /* Draws below 2^64 mod n would make the lowest values likelier; they are drawn again. */
    uint64_t floor = (0 - n) % n;
    uint64_t x;
    do x = random_u64();
    while (x < floor);
    return (int64_t)((uint64_t)low + x % n);
}

/* ---- hex ---- */

/* The n bytes at p as lower-case hex. */
static rt_string_t hex_of(const uint8_t* p, size_t n) {
    char* text = rt_xmalloc(2 * n + 1);
    vyr_hex_encode(p, n, text);
    rt_string_t s = {text, (int64_t)(2 * n), 1};
    return s;
}

rt_string_t bytes_to_hex(VyrVec bytes) {
    char why[RT_VEC_WHY];
    unsigned char* raw = rt_vec_bytes(bytes, why);
    if (raw == NULL) rt_panic("bytes_to_hex: %s", why);
    rt_string_t s = hex_of(raw, (size_t)bytes.len);
    free(raw);
    return s;
}

rt_string_t hex_encode(rt_string_t s) {
    return hex_of((const uint8_t*)s.data, byte_count(s));
}

static int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* Err naming the character at offset of text as the first one that does not belong. */
static VyrResult bad_character(const char* kind, unsigned char c, size_t offset) {
    char why[96];
    if (c >= 0x20 && c < 0x7f) {
        snprintf(why, sizeof why, "invalid %s: '%c' at offset %zu", kind, c, offset);
    } else {
        snprintf(why, sizeof why, "invalid %s: byte 0x%02x at offset %zu", kind, c, offset);
    }
    return rt_result_err_text(why);
}

VyrResult hex_decode(rt_string_t hex) {
    size_t n = byte_count(hex);
    const unsigned char* p = (const unsigned char*)hex.data;
    for (size_t i = 0; i < n; i++) {
        if (hex_digit(p[i]) < 0) return bad_character("hex", p[i], i);
    }
    if (n % 2 != 0) return rt_result_err_text("invalid hex: an odd number of digits");
    VyrVec v = rt_vec_new(sizeof(int64_t));
    for (size_t i = 0; i < n; i += 2) {
        int64_t b = hex_digit(p[i]) * 16 + hex_digit(p[i + 1]);
        rt_vec_push(&v, &b);
    }
    return rt_result_ok_vec(v);
}

/* ---- UTF-8 (RFC 3629) ---- */

/* The length of the well-formed UTF-8 sequence at p, n bytes remaining; 0 when there is none
 * there: a stray continuation byte, a cut sequence, an overlong form, a surrogate (U+D800 to
 * U+DFFF) or a code point beyond U+10FFFF. */
static size_t utf8_sequence(const unsigned char* p, size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF; /* the range of the second byte */
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < len; i++) {
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    }
    return len;
}

VyrResult rt_string_from_utf8(VyrVec bytes) {
    char why[RT_VEC_WHY];
    unsigned char* raw = rt_vec_bytes(bytes, why);
    if (raw == NULL) return rt_result_err_text(why);
    const size_t n = (size_t)bytes.len;
    for (size_t at = 0; at < n;) {
        const size_t len = utf8_sequence(raw + at, n - at);
        if (len == 0) {
            VyrResult bad = bad_character("UTF-8", raw[at], at);
            free(raw);
            return bad;
        }
        at += len;
    }
    rt_string_t text = rt_string_from_bytes((const char*)raw, n);
    free(raw);
    return rt_result_ok_ptr(rt_string_box(text));
}

/* ---- base64 (RFC 4648, section 4) ---- */

static const char b64_alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* The n bytes at p in base64 with padding, into out (4 * ceil(n / 3) + 1 bytes). */
static size_t b64_encode(const uint8_t* p, size_t n, char* out) {
    size_t o = 0;
    for (size_t i = 0; i < n; i += 3) {
        uint32_t v = (uint32_t)p[i] << 16;
        if (i + 1 < n) v |= (uint32_t)p[i + 1] << 8;
        if (i + 2 < n) v |= p[i + 2];
        out[o++] = b64_alphabet[v >> 18];
        out[o++] = b64_alphabet[(v >> 12) & 63];
        out[o++] = i + 1 < n ? b64_alphabet[(v >> 6) & 63] : '=';
        out[o++] = i + 2 < n ? b64_alphabet[v & 63] : '=';
    }
    out[o] = '\0';
    return o;
}

static int b64_value(unsigned char c) {
    const char* at = c != 0 ? strchr(b64_alphabet, c) : NULL;
    return at != NULL ? (int)(at - b64_alphabet) : -1;
}

/* Decodes base64 text of n characters into out (at least 3 * n / 4 bytes); the byte count,
 * or -1 with the reason in why. */
static int64_t b64_decode(const unsigned char* p, size_t n, uint8_t* out, VyrResult* why) {
    size_t data = n;
    while (data > 0 && p[data - 1] == '=' && n - data < 2) data--;
    if (n != data && n % 4 != 0) {
        *why = rt_result_err_text("invalid base64: padding that does not end a group of four");
        return -1;
    }
    uint32_t acc = 0;
    size_t bits = 0, o = 0;
    for (size_t i = 0; i < data; i++) {
        int v = b64_value(p[i]);
        if (v < 0) {
            *why = bad_character("base64", p[i], i);
            return -1;
        }
        acc = (acc << 6) | (uint32_t)v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[o++] = (uint8_t)(acc >> bits);
            acc &= (1u << bits) - 1;
        }
    }
    if (data % 4 == 1) {
        *why = rt_result_err_text("invalid base64: a length no base64 text has");
        return -1;
    }
    return (int64_t)o;
}

rt_string_t base64_encode(rt_string_t s) {
    size_t n = byte_count(s);
    char* text = rt_xmalloc((n + 2) / 3 * 4 + 1);
    size_t len = b64_encode((const uint8_t*)s.data, n, text);
    rt_string_t out = {text, (int64_t)len, 1};
    return out;
}

VyrResult base64_decode(rt_string_t text) {
    size_t n = byte_count(text);
    uint8_t* raw = rt_xmalloc(n / 4 * 3 + 3);
    VyrResult why;
    int64_t len = b64_decode((const unsigned char*)text.data, n, raw, &why);
    VyrResult r = len >= 0 ? rt_result_ok_vec(rt_vec_from_bytes(raw, (size_t)len)) : why;
    free(raw);
    return r;
}

/* ---- password hashes ---- */

enum { SALT_SIZE = 16, ITERATIONS_MAX = 10000000 };
static const char password_scheme[] = "pbkdf2-sha256";

rt_string_t hash_password(rt_string_t password) {
    uint8_t salt[SALT_SIZE], hash[VYR_SHA256_SIZE];
    vyr_random_bytes(salt, sizeof salt);
    vyr_pbkdf2_hmac_sha256(password.data, byte_count(password), salt, sizeof salt,
                           VYR_PASSWORD_ITERATIONS, hash, sizeof hash);
    char salt_text[32], hash_text[48], text[128];
    b64_encode(salt, sizeof salt, salt_text);
    b64_encode(hash, sizeof hash, hash_text);
    snprintf(text, sizeof text, "%s$%d$%s$%s", password_scheme, VYR_PASSWORD_ITERATIONS, salt_text,
             hash_text);
    return rt_string_from(text);
}

/* The parts of a stored hash; 0 when the text has not the form hash_password writes. */
typedef struct {
    uint32_t iterations;
    uint8_t salt[64];
    size_t salt_len;
    uint8_t hash[VYR_SHA256_SIZE];
} StoredHash;

/* Decodes the base64 field [p, end) into out of room bytes; its length, or -1. */
static int64_t decode_field(const char* p, const char* end, uint8_t* out, size_t room) {
    size_t n = (size_t)(end - p);
    uint8_t buf[96];
    if (n > sizeof buf / 3 * 4) return -1;
    VyrResult why;
    int64_t len = b64_decode((const unsigned char*)p, n, buf, &why);
    if (len < 0) {
        rt_string_t* s = (rt_string_t*)why.data.ptr_val;
        rt_string_release(s);
        free(s);
        return -1;
    }
    if ((size_t)len > room) return -1;
    memcpy(out, buf, (size_t)len);
    return len;
}

static int parse_stored(const char* text, size_t n, StoredHash* out) {
    const char* end = text + n;
    size_t scheme = sizeof password_scheme - 1;
    if (n <= scheme || memcmp(text, password_scheme, scheme) != 0 || text[scheme] != '$') return 0;
    const char* p = text + scheme + 1;
    uint64_t iterations = 0;
    for (; p < end && *p >= '0' && *p <= '9'; p++) {
        iterations = iterations * 10 + (uint64_t)(*p - '0');
        if (iterations > ITERATIONS_MAX) return 0;
    }
    if (iterations == 0 || p == end || *p != '$') return 0;
    const char* salt = ++p;
    const char* dollar = memchr(salt, '$', (size_t)(end - salt));
    if (dollar == NULL) return 0;
    int64_t salt_len = decode_field(salt, dollar, out->salt, sizeof out->salt);
    int64_t hash_len = decode_field(dollar + 1, end, out->hash, sizeof out->hash);
    out->iterations = (uint32_t)iterations;
    out->salt_len = salt_len > 0 ? (size_t)salt_len : 0;
    return salt_len > 0 && hash_len == VYR_SHA256_SIZE;
}

int verify_password(rt_string_t password, rt_string_t stored) {
    StoredHash h;
    if (!parse_stored(stored.data, byte_count(stored), &h)) return 0;
    uint8_t hash[VYR_SHA256_SIZE];
    vyr_pbkdf2_hmac_sha256(password.data, byte_count(password), h.salt, h.salt_len, h.iterations,
                           hash, sizeof hash);
    /* Every byte is compared, whatever the first difference, so the time taken tells an
     * attacker nothing about how much of a guess was right. */
    uint8_t diff = 0;
    for (size_t i = 0; i < sizeof hash; i++) diff |= (uint8_t)(hash[i] ^ h.hash[i]);
    return diff == 0;
}

int is_close(double a, double b) {
    if (a == b) return 1;
    if (!isfinite(a) || !isfinite(b)) return 0;
    double scale = fmax(1.0, fmax(fabs(a), fabs(b)));
    return fabs(a - b) <= 1e-9 * scale;
}
