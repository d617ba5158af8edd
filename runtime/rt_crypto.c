/* SHA-256, SHA-512, MD5 and HMAC-SHA256 over caller buffers, and secure random
 * bytes from the platform layer.
 *
 * Each digest is a small streaming context (init, update, final) so that HMAC
 * can hash key block and message without building concatenations on the heap.
 * Whole blocks are compressed straight from the caller's data; only a partial
 * block is copied into the context. */
#include "rt_crypto.h"

#include <stdatomic.h>
#include <string.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "platform/vyr_random.h"
#include "rt_panic.h"

/* ---- byte order helpers ---- */

static uint32_t load_be32(const uint8_t* p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

static uint64_t load_be64(const uint8_t* p) {
    return (uint64_t)load_be32(p) << 32 | load_be32(p + 4);
}

static uint32_t load_le32(const uint8_t* p) {
    return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

static void store_be32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

static void store_be64(uint8_t* p, uint64_t v) {
    store_be32(p, (uint32_t)(v >> 32));
    store_be32(p + 4, (uint32_t)v);
}

static void store_le32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

static uint32_t rotr32(uint32_t x, unsigned n) {
    return (x >> n) | (x << (32 - n));
}
static uint32_t rotl32(uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}
static uint64_t rotr64(uint64_t x, unsigned n) {
    return (x >> n) | (x << (64 - n));
}

/* ---- a generic block buffer shared by the three digests ---- */

/* Feeds data to a block function: completes a pending partial block first,
 * then compresses whole blocks in place, then keeps the remainder. */
typedef void (*block_fn)(void* state, const uint8_t* block, size_t count);

static void feed_blocks(void* state, block_fn fn, uint8_t* buf, size_t* buf_len, size_t block,
                        const uint8_t* p, size_t len) {
    if (*buf_len > 0) {
        size_t take = block - *buf_len < len ? block - *buf_len : len;
        if (take > 0) memcpy(buf + *buf_len, p, take);
        *buf_len += take;
        p += take;
        len -= take;
        if (*buf_len < block) return;
        fn(state, buf, 1);
        *buf_len = 0;
    }
    if (len >= block) {
        fn(state, p, len / block);
        p += len / block * block;
        len %= block;
    }
    if (len > 0) memcpy(buf, p, len);
    *buf_len = len;
}

/* ---- SHA-256 (FIPS 180-4, 6.2) ---- */

typedef struct {
    uint32_t h[8];
    uint8_t buf[64];
    size_t buf_len;
    uint64_t total; /* message length in bytes */
} Sha256;

static const uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

/* The message schedule, four words at a time in vectors of four 32-bit lanes
 * (GNU C vectors: SIMD registers where the target has them, plain integers
 * elsewhere), computed a few groups ahead of the rounds that use them. */
typedef uint32_t Words4 __attribute__((vector_size(16)));

static inline Words4 rotr_words4(Words4 x, int n) {
    return (x >> n) | (x << (32 - n));
}

/* Schedule words 4i..4i+3 from the four groups before them (oldest first).
 * The last two need sigma1 of the first two, so the group is made in halves. */
static inline Words4 next_schedule_group(Words4 g4, Words4 g3, Words4 g2, Words4 g1) {
    const Words4 zero = {0, 0, 0, 0};
    Words4 w15 = __builtin_shufflevector(g4, g3, 1, 2, 3, 4);
    Words4 w7 = __builtin_shufflevector(g2, g1, 1, 2, 3, 4);
    Words4 x = g4 + (rotr_words4(w15, 7) ^ rotr_words4(w15, 18) ^ (w15 >> 3)) + w7;
    Words4 w2 = __builtin_shufflevector(g1, g1, 2, 3, 2, 3);
    Words4 lo = rotr_words4(w2, 17) ^ rotr_words4(w2, 19) ^ (w2 >> 10);
    x += __builtin_shufflevector(lo, zero, 0, 1, 4, 5);
    Words4 w2b = __builtin_shufflevector(x, x, 0, 1, 0, 1);
    Words4 hi = rotr_words4(w2b, 17) ^ rotr_words4(w2b, 19) ^ (w2b >> 10);
    x += __builtin_shufflevector(zero, hi, 0, 1, 6, 7);
    return x;
}

/* One round with the eight working variables named in their current roles,
 * so an unrolled run of eight rounds needs no moves between them. wk is the
 * schedule word plus the round constant. */
#define SHA256_ROUND(a, b, c, d, e, f, g, h, wk)                                                  \
    do {                                                                                          \
        uint32_t t1_ = (h) + (rotr32(e, 6) ^ rotr32(e, 11) ^ rotr32(e, 25)) +                     \
                       ((g) ^ ((e) & ((f) ^ (g)))) + (wk);                                        \
        uint32_t t2_ =                                                                            \
            (rotr32(a, 2) ^ rotr32(a, 13) ^ rotr32(a, 22)) + (((a) & (b)) | ((c) & ((a) | (b)))); \
        (d) += t1_;                                                                               \
        (h) = t1_ + t2_;                                                                          \
    } while (0)

void vyr_sha256_compress_portable(uint32_t state[8], const uint8_t* p, size_t count) {
    for (; count > 0; count--, p += 64) {
        Words4 g[16];
        uint32_t wk[64];
        for (int i = 0; i < 4; i++) {
            const uint8_t* q = p + 16 * i;
            Words4 x = {load_be32(q), load_be32(q + 4), load_be32(q + 8), load_be32(q + 12)};
            g[i] = x;
        }
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], gg = state[6], h = state[7];
        for (int i = 0; i < 16; i += 2) {
            Words4 k0, k1;
            memcpy(&k0, &K256[4 * i], sizeof k0);
            memcpy(&k1, &K256[4 * i + 4], sizeof k1);
            Words4 x0 = g[i] + k0, x1 = g[i + 1] + k1;
            memcpy(&wk[4 * i], &x0, sizeof x0);
            memcpy(&wk[4 * i + 4], &x1, sizeof x1);
            if (i + 4 < 16) g[i + 4] = next_schedule_group(g[i], g[i + 1], g[i + 2], g[i + 3]);
            if (i + 5 < 16) g[i + 5] = next_schedule_group(g[i + 1], g[i + 2], g[i + 3], g[i + 4]);
            SHA256_ROUND(a, b, c, d, e, f, gg, h, wk[4 * i]);
            SHA256_ROUND(h, a, b, c, d, e, f, gg, wk[4 * i + 1]);
            SHA256_ROUND(gg, h, a, b, c, d, e, f, wk[4 * i + 2]);
            SHA256_ROUND(f, gg, h, a, b, c, d, e, wk[4 * i + 3]);
            SHA256_ROUND(e, f, gg, h, a, b, c, d, wk[4 * i + 4]);
            SHA256_ROUND(d, e, f, gg, h, a, b, c, wk[4 * i + 5]);
            SHA256_ROUND(c, d, e, f, gg, h, a, b, wk[4 * i + 6]);
            SHA256_ROUND(b, c, d, e, f, gg, h, a, wk[4 * i + 7]);
        }
        state[0] += a, state[1] += b, state[2] += c, state[3] += d;
        state[4] += e, state[5] += f, state[6] += gg, state[7] += h;
    }
}

#if defined(__x86_64__) || defined(__i386__)
/* The same compression with the x86 SHA extensions. The state is kept as the
 * instructions want it, ABEF and CDGH in two registers; each sha256rnds2 does
 * two rounds, and sha256msg1/msg2 extend the schedule four words at a time. */
#define SHA_NI __attribute__((target("sha,sse4.1,ssse3")))

SHA_NI static inline void sha_ni_quad(__m128i* abef, __m128i* cdgh, __m128i w, int i) {
    __m128i wk = _mm_add_epi32(w, _mm_loadu_si128((const __m128i*)&K256[4 * i]));
    *cdgh = _mm_sha256rnds2_epu32(*cdgh, *abef, wk);
    *abef = _mm_sha256rnds2_epu32(*abef, *cdgh, _mm_shuffle_epi32(wk, 0x0E));
}

/* Words 4i..4i+3 of the schedule from the four groups before them. */
SHA_NI static inline __m128i sha_ni_next(__m128i w4, __m128i w3, __m128i w2, __m128i w1) {
    __m128i t = _mm_add_epi32(_mm_sha256msg1_epu32(w4, w3), _mm_alignr_epi8(w1, w2, 4));
    return _mm_sha256msg2_epu32(t, w1);
}

SHA_NI static void compress_sha_ni(uint32_t state[8], const uint8_t* p, size_t count) {
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)&state[0]), 0xB1);
    __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128((const __m128i*)&state[4]), 0x1B);
    __m128i abef = _mm_alignr_epi8(dcba, hgfe, 8);
    __m128i cdgh = _mm_blend_epi16(hgfe, dcba, 0xF0);
    for (; count > 0; count--, p += 64) {
        __m128i abef_in = abef, cdgh_in = cdgh;
        __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 0)), swap);
        __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 16)), swap);
        __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 32)), swap);
        __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 48)), swap);
        sha_ni_quad(&abef, &cdgh, w0, 0);
        sha_ni_quad(&abef, &cdgh, w1, 1);
        sha_ni_quad(&abef, &cdgh, w2, 2);
        sha_ni_quad(&abef, &cdgh, w3, 3);
        for (int i = 4; i < 16; i += 4) {
            w0 = sha_ni_next(w0, w1, w2, w3);
            sha_ni_quad(&abef, &cdgh, w0, i);
            w1 = sha_ni_next(w1, w2, w3, w0);
            sha_ni_quad(&abef, &cdgh, w1, i + 1);
            w2 = sha_ni_next(w2, w3, w0, w1);
            sha_ni_quad(&abef, &cdgh, w2, i + 2);
            w3 = sha_ni_next(w3, w0, w1, w2);
            sha_ni_quad(&abef, &cdgh, w3, i + 3);
        }
        abef = _mm_add_epi32(abef, abef_in);
        cdgh = _mm_add_epi32(cdgh, cdgh_in);
    }
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128((__m128i*)&state[0], _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128((__m128i*)&state[4], _mm_alignr_epi8(dchg, feba, 8));
}

/* 1 when the CPU has the SHA extensions and the SSE levels the code uses. */
static int cpu_has_sha_ni(void) {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSSE3) || !(c & bit_SSE4_1)) return 0;
    if (__get_cpuid_max(0, NULL) < 7) return 0;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_SHA) != 0;
}

int vyr_sha256_compress_cpu(uint32_t state[8], const uint8_t* p, size_t count) {
    /* -1 until the first call asks the CPU; asking is slow under some hypervisors. */
    static _Atomic int has_sha_ni = -1;
    int has = atomic_load_explicit(&has_sha_ni, memory_order_relaxed);
    if (has < 0) {
        has = cpu_has_sha_ni();
        atomic_store_explicit(&has_sha_ni, has, memory_order_relaxed);
    }
    if (has) compress_sha_ni(state, p, count);
    return has;
}
#else
int vyr_sha256_compress_cpu(uint32_t state[8], const uint8_t* p, size_t count) {
    (void)state, (void)p, (void)count;
    return 0;
}
#endif

#if defined(__x86_64__)
/* The same compression for x86-64 CPUs without the SHA extensions but with
 * AVX2 and BMI2. The rounds are GNU assembly on the general registers: rorx
 * rotates without touching its source, andn forms ~e & g in one instruction,
 * and Maj reuses the a ^ b of the round before, so a round is 25 instructions
 * and none of a..h is ever moved. Sigma1(e) goes into d and h last, so that
 * the next e waits on the rotations and one add alone. The message schedule
 * runs in vector registers beside the rounds, four words and four rounds
 * ahead of them, with the round constants already added so that each round
 * takes its K + W with one load. Blocks go in pairs, one in each 128-bit half of the vectors: the
 * first block's rounds run while the pair's schedule is made, the second's
 * read what it left. The assembly touches only its operands and the flags. */
#define AVX2_BMI2 __attribute__((target("avx2,bmi,bmi2")))

/* clang-format off */
#define R32(x) "%k[" #x "]"

/* One round with the working variables in their current roles; y holds b ^ c
 * on entry and t is free. The round leaves a ^ b in t and frees y, so the next
 * round is written with the two swapped. s is scratch. */
#define SHA256_ASM_ROUND(a, b, c, d, e, f, g, h, y, t, w) \
    "addl " w "(%[wk]), " R32(h) "\n\t"         /* h += K + W */         \
    "andnl " R32(g) ", " R32(e) ", " R32(t) "\n\t"                       \
    "addl " R32(t) ", " R32(h) "\n\t"           /* h += ~e & g */        \
    "movl " R32(f) ", " R32(t) "\n\t"                                    \
    "andl " R32(e) ", " R32(t) "\n\t"                                    \
    "addl " R32(t) ", " R32(h) "\n\t"           /* h += e & f */         \
    "rorxl $6, " R32(e) ", %k[s]\n\t"                                    \
    "rorxl $11, " R32(e) ", " R32(t) "\n\t"                              \
    "xorl " R32(t) ", %k[s]\n\t"                                         \
    "rorxl $25, " R32(e) ", " R32(t) "\n\t"                              \
    "xorl " R32(t) ", %k[s]\n\t"                                         \
    "addl " R32(h) ", " R32(d) "\n\t"                                    \
    "addl %k[s], " R32(d) "\n\t"                /* d += T1 */            \
    "addl %k[s], " R32(h) "\n\t"                /* h = T1 */             \
    "rorxl $2, " R32(a) ", %k[s]\n\t"                                    \
    "rorxl $13, " R32(a) ", " R32(t) "\n\t"                              \
    "xorl " R32(t) ", %k[s]\n\t"                                         \
    "rorxl $22, " R32(a) ", " R32(t) "\n\t"                              \
    "xorl " R32(t) ", %k[s]\n\t"                                         \
    "addl %k[s], " R32(h) "\n\t"                /* h += Sigma0(a) */     \
    "movl " R32(a) ", " R32(t) "\n\t"                                    \
    "xorl " R32(b) ", " R32(t) "\n\t"           /* t = a ^ b */          \
    "andl " R32(t) ", " R32(y) "\n\t"                                    \
    "xorl " R32(b) ", " R32(y) "\n\t"           /* y = Maj(a, b, c) */   \
    "addl " R32(y) ", " R32(h) "\n\t"

/* Four rounds taking K + W from the four words at ptr; after them y holds
 * b ^ c again. */
#define SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, ptr)                                        \
    __asm__(SHA256_ASM_ROUND(a, b, c, d, e, f, g, h, y, t, "0")                             \
            SHA256_ASM_ROUND(h, a, b, c, d, e, f, g, t, y, "4")                             \
            SHA256_ASM_ROUND(g, h, a, b, c, d, e, f, y, t, "8")                             \
            SHA256_ASM_ROUND(f, g, h, a, b, c, d, e, t, y, "12")                            \
            : [a] "+r"(a), [b] "+r"(b), [c] "+r"(c), [d] "+r"(d), [e] "+r"(e), [f] "+r"(f), \
              [g] "+r"(g), [h] "+r"(h), [y] "+r"(y), [t] "=&r"(t), [s] "=&r"(s)             \
            : [wk] "r"(ptr), "m"(*(const uint32_t(*)[4])(ptr))                              \
            : "cc")
/* clang-format on */

/* Schedule words 4i..4i+3 from the four groups before them (oldest first). */
AVX2_BMI2 static inline __m128i avx2_next(__m128i x0, __m128i x1, __m128i x2, __m128i x3) {
    __m128i w15 = _mm_alignr_epi8(x1, x0, 4);
    __m128i w7 = _mm_alignr_epi8(x3, x2, 4);
    __m128i s0 = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi32(w15, 7), _mm_slli_epi32(w15, 25)),
                               _mm_xor_si128(_mm_srli_epi32(w15, 18), _mm_slli_epi32(w15, 14)));
    s0 = _mm_xor_si128(s0, _mm_srli_epi32(w15, 3));
    __m128i s = _mm_add_epi32(_mm_add_epi32(x0, w7), s0);
    /* sigma1 of two words at once: each word doubled into a 64-bit lane, so
     * that a 64-bit shift leaves its rotation in the lane's low half. */
    const __m128i lo = _mm_set_epi64x(-1, 0x0b0a090803020100LL);
    const __m128i hi = _mm_set_epi64x(0x0b0a090803020100LL, -1);
    __m128i d = _mm_shuffle_epi32(x3, 0xFA);
    __m128i r = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(d, 17), _mm_srli_epi64(d, 19)),
                              _mm_srli_epi32(d, 10));
    s = _mm_add_epi32(s, _mm_shuffle_epi8(r, lo));
    d = _mm_shuffle_epi32(s, 0x50);
    r = _mm_xor_si128(_mm_xor_si128(_mm_srli_epi64(d, 17), _mm_srli_epi64(d, 19)),
                      _mm_srli_epi32(d, 10));
    return _mm_add_epi32(s, _mm_shuffle_epi8(r, hi));
}

AVX2_BMI2 static inline void avx2_store_wk(uint32_t* wk, __m128i x, int i) {
    __m128i k = _mm_loadu_si128((const __m128i*)&K256[4 * i]);
    _mm_storeu_si128((__m128i*)&wk[4 * i], _mm_add_epi32(x, k));
}

/* avx2_next on two blocks at once, one in each 128-bit half. */
AVX2_BMI2 static inline __m256i avx2_next2(__m256i x0, __m256i x1, __m256i x2, __m256i x3) {
    __m256i w15 = _mm256_alignr_epi8(x1, x0, 4);
    __m256i w7 = _mm256_alignr_epi8(x3, x2, 4);
    __m256i s0 =
        _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi32(w15, 7), _mm256_slli_epi32(w15, 25)),
                         _mm256_xor_si256(_mm256_srli_epi32(w15, 18), _mm256_slli_epi32(w15, 14)));
    s0 = _mm256_xor_si256(s0, _mm256_srli_epi32(w15, 3));
    __m256i s = _mm256_add_epi32(_mm256_add_epi32(x0, w7), s0);
    const __m256i lo = _mm256_set_epi64x(-1, 0x0b0a090803020100LL, -1, 0x0b0a090803020100LL);
    const __m256i hi = _mm256_set_epi64x(0x0b0a090803020100LL, -1, 0x0b0a090803020100LL, -1);
    __m256i d = _mm256_shuffle_epi32(x3, 0xFA);
    __m256i r =
        _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi64(d, 17), _mm256_srli_epi64(d, 19)),
                         _mm256_srli_epi32(d, 10));
    s = _mm256_add_epi32(s, _mm256_shuffle_epi8(r, lo));
    d = _mm256_shuffle_epi32(s, 0x50);
    r = _mm256_xor_si256(_mm256_xor_si256(_mm256_srli_epi64(d, 17), _mm256_srli_epi64(d, 19)),
                         _mm256_srli_epi32(d, 10));
    return _mm256_add_epi32(s, _mm256_shuffle_epi8(r, hi));
}

AVX2_BMI2 static inline void avx2_store_wk2(uint32_t* wk, __m256i x, int i) {
    __m256i k = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)&K256[4 * i]));
    _mm256_storeu_si256((__m256i*)&wk[8 * i], _mm256_add_epi32(x, k));
}

AVX2_BMI2 static inline __m256i avx2_load2(const uint8_t* p, __m256i swap) {
    __m256i x = _mm256_castsi128_si256(_mm_loadu_si128((const __m128i*)p));
    x = _mm256_inserti128_si256(x, _mm_loadu_si128((const __m128i*)(p + 64)), 1);
    return _mm256_shuffle_epi8(x, swap);
}

AVX2_BMI2 static void compress_avx2(uint32_t state[8], const uint8_t* p, size_t count) {
    const __m128i swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    uint32_t y, t, s;
    for (; count >= 2; count -= 2, p += 128) {
        uint32_t wk[128];
        const __m256i swap2 = _mm256_broadcastsi128_si256(swap);
        __m256i x0 = avx2_load2(p, swap2), x1 = avx2_load2(p + 16, swap2);
        __m256i x2 = avx2_load2(p + 32, swap2), x3 = avx2_load2(p + 48, swap2);
        avx2_store_wk2(wk, x0, 0);
        avx2_store_wk2(wk, x1, 1);
        avx2_store_wk2(wk, x2, 2);
        avx2_store_wk2(wk, x3, 3);
        y = b ^ c;
        for (int i = 0; i < 12; i += 4) {
            x0 = avx2_next2(x0, x1, x2, x3);
            avx2_store_wk2(wk, x0, i + 4);
            SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, &wk[8 * i]);
            x1 = avx2_next2(x1, x2, x3, x0);
            avx2_store_wk2(wk, x1, i + 5);
            SHA256_ASM_QUAD(e, f, g, h, a, b, c, d, &wk[8 * i + 8]);
            x2 = avx2_next2(x2, x3, x0, x1);
            avx2_store_wk2(wk, x2, i + 6);
            SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, &wk[8 * i + 16]);
            x3 = avx2_next2(x3, x0, x1, x2);
            avx2_store_wk2(wk, x3, i + 7);
            SHA256_ASM_QUAD(e, f, g, h, a, b, c, d, &wk[8 * i + 24]);
        }
        for (int i = 48; i < 64; i += 8) {
            SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, &wk[2 * i]);
            SHA256_ASM_QUAD(e, f, g, h, a, b, c, d, &wk[2 * i + 8]);
        }
        a += state[0], b += state[1], c += state[2], d += state[3];
        e += state[4], f += state[5], g += state[6], h += state[7];
        state[0] = a, state[1] = b, state[2] = c, state[3] = d;
        state[4] = e, state[5] = f, state[6] = g, state[7] = h;
        y = b ^ c;
        for (int i = 0; i < 64; i += 8) {
            SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, &wk[2 * i + 4]);
            SHA256_ASM_QUAD(e, f, g, h, a, b, c, d, &wk[2 * i + 12]);
        }
        a += state[0], b += state[1], c += state[2], d += state[3];
        e += state[4], f += state[5], g += state[6], h += state[7];
        state[0] = a, state[1] = b, state[2] = c, state[3] = d;
        state[4] = e, state[5] = f, state[6] = g, state[7] = h;
    }
    for (; count > 0; count--, p += 64) {
        uint32_t wk[64];
        __m128i x0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 0)), swap);
        __m128i x1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 16)), swap);
        __m128i x2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 32)), swap);
        __m128i x3 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 48)), swap);
        avx2_store_wk(wk, x0, 0);
        avx2_store_wk(wk, x1, 1);
        avx2_store_wk(wk, x2, 2);
        avx2_store_wk(wk, x3, 3);
        y = b ^ c;
        for (int i = 0; i < 12; i += 4) {
            x0 = avx2_next(x0, x1, x2, x3);
            avx2_store_wk(wk, x0, i + 4);
            SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, &wk[4 * i]);
            x1 = avx2_next(x1, x2, x3, x0);
            avx2_store_wk(wk, x1, i + 5);
            SHA256_ASM_QUAD(e, f, g, h, a, b, c, d, &wk[4 * i + 4]);
            x2 = avx2_next(x2, x3, x0, x1);
            avx2_store_wk(wk, x2, i + 6);
            SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, &wk[4 * i + 8]);
            x3 = avx2_next(x3, x0, x1, x2);
            avx2_store_wk(wk, x3, i + 7);
            SHA256_ASM_QUAD(e, f, g, h, a, b, c, d, &wk[4 * i + 12]);
        }
        SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, &wk[48]);
        SHA256_ASM_QUAD(e, f, g, h, a, b, c, d, &wk[52]);
        SHA256_ASM_QUAD(a, b, c, d, e, f, g, h, &wk[56]);
        SHA256_ASM_QUAD(e, f, g, h, a, b, c, d, &wk[60]);
        a += state[0], b += state[1], c += state[2], d += state[3];
        e += state[4], f += state[5], g += state[6], h += state[7];
        state[0] = a, state[1] = b, state[2] = c, state[3] = d;
        state[4] = e, state[5] = f, state[6] = g, state[7] = h;
    }
}
#endif

#if defined(__x86_64__)
/* 1 when the CPU has AVX2, BMI1 and BMI2 and the system saves the AVX state. */
static int cpu_has_avx2_bmi2(void) {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    if (!(c & bit_SSSE3) || !(c & bit_AVX) || !(c & bit_OSXSAVE)) return 0;
    /* XCR0 bits 1 and 2: the system saves the XMM and YMM registers. */
    unsigned xcr0_lo, xcr0_hi;
    __asm__("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    (void)xcr0_hi;
    if ((xcr0_lo & 6) != 6) return 0;
    if (__get_cpuid_max(0, NULL) < 7) return 0;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) && (b & bit_BMI) && (b & bit_BMI2);
}

int vyr_sha256_compress_avx2(uint32_t state[8], const uint8_t* p, size_t count) {
    static _Atomic int has_avx2 = -1;
    int has = atomic_load_explicit(&has_avx2, memory_order_relaxed);
    if (has < 0) {
        has = cpu_has_avx2_bmi2();
        atomic_store_explicit(&has_avx2, has, memory_order_relaxed);
    }
    if (has) compress_avx2(state, p, count);
    return has;
}
#else
int vyr_sha256_compress_avx2(uint32_t state[8], const uint8_t* p, size_t count) {
    (void)state, (void)p, (void)count;
    return 0;
}
#endif

/* The SHA instructions where the CPU has them, else AVX2 and BMI2, else the
 * portable code. */
static void sha256_blocks(void* state, const uint8_t* p, size_t count) {
    if (vyr_sha256_compress_cpu((uint32_t*)state, p, count)) return;
    if (vyr_sha256_compress_avx2((uint32_t*)state, p, count)) return;
    vyr_sha256_compress_portable((uint32_t*)state, p, count);
}

static void sha256_init(Sha256* s) {
    static const uint32_t iv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(s->h, iv, sizeof iv);
    s->buf_len = 0;
    s->total = 0;
}

static void sha256_update(Sha256* s, const void* data, size_t len) {
    s->total += len;
    feed_blocks(s->h, sha256_blocks, s->buf, &s->buf_len, 64, (const uint8_t*)data, len);
}

/* Pads with 0x80, zeros and the bit length (big-endian) and writes the digest. */
static void sha256_final(Sha256* s, uint8_t* out) {
    uint64_t bits = s->total * 8;
    uint8_t pad[72] = {0x80};
    size_t pad_len = (s->buf_len < 56 ? 56 : 120) - s->buf_len;
    store_be64(pad + pad_len, bits);
    sha256_update(s, pad, pad_len + 8);
    for (int i = 0; i < 8; i++) store_be32(out + 4 * i, s->h[i]);
}

void vyr_sha256(const void* data, size_t len, uint8_t* out) {
    Sha256 s;
    sha256_init(&s);
    sha256_update(&s, data, len);
    sha256_final(&s, out);
}

/* ---- SHA-512 (FIPS 180-4, 6.4) ---- */

typedef struct {
    uint64_t h[8];
    uint8_t buf[128];
    size_t buf_len;
    uint64_t total; /* bytes; the 128-bit length field's high half stays 0 below 2^61 bytes */
} Sha512;

static const uint64_t K512[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817};

static void sha512_blocks(void* state, const uint8_t* p, size_t count) {
    uint64_t* h = (uint64_t*)state;
    for (; count > 0; count--, p += 128) {
        uint64_t w[80];
        for (int i = 0; i < 16; i++) w[i] = load_be64(p + 8 * i);
        for (int i = 16; i < 80; i++) {
            uint64_t s0 = rotr64(w[i - 15], 1) ^ rotr64(w[i - 15], 8) ^ (w[i - 15] >> 7);
            uint64_t s1 = rotr64(w[i - 2], 19) ^ rotr64(w[i - 2], 61) ^ (w[i - 2] >> 6);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint64_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
        for (int i = 0; i < 80; i++) {
            uint64_t t1 = k + (rotr64(e, 14) ^ rotr64(e, 18) ^ rotr64(e, 41)) +
                          ((e & f) ^ (~e & g)) + K512[i] + w[i];
            uint64_t t2 =
                (rotr64(a, 28) ^ rotr64(a, 34) ^ rotr64(a, 39)) + ((a & b) ^ (a & c) ^ (b & c));
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
    }
}

void vyr_sha512(const void* data, size_t len, uint8_t* out) {
    static const uint64_t iv[8] = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                   0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                   0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};
    Sha512 s;
    memcpy(s.h, iv, sizeof iv);
    s.buf_len = 0;
    s.total = len;
    feed_blocks(s.h, sha512_blocks, s.buf, &s.buf_len, 128, (const uint8_t*)data, len);
    /* 0x80, zeros up to 112 mod 128, then the 128-bit big-endian bit length. */
    uint8_t pad[144] = {0x80};
    size_t pad_len = (s.buf_len < 112 ? 112 : 240) - s.buf_len;
    store_be64(pad + pad_len, (uint64_t)len >> 61);
    store_be64(pad + pad_len + 8, (uint64_t)len << 3);
    feed_blocks(s.h, sha512_blocks, s.buf, &s.buf_len, 128, pad, pad_len + 16);
    for (int i = 0; i < 8; i++) store_be64(out + 8 * i, s.h[i]);
}

/* ---- MD5 (RFC 1321) ---- */

static const uint32_t K_MD5[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

static const uint8_t SHIFT_MD5[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

static void md5_blocks(void* state, const uint8_t* p, size_t count) {
    uint32_t* h = (uint32_t*)state;
    for (; count > 0; count--, p += 64) {
        uint32_t m[16];
        for (int i = 0; i < 16; i++) m[i] = load_le32(p + 4 * i);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; i++) {
            uint32_t f;
            int g, round = i / 16;
            switch (round) {
                case 0:
                    f = (b & c) | (~b & d), g = i;
                    break;
                case 1:
                    f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
                    break;
                case 2:
                    f = b ^ c ^ d, g = (3 * i + 5) % 16;
                    break;
                default:
                    f = c ^ (b | ~d), g = (7 * i) % 16;
                    break;
            }
            uint32_t t = d;
            d = c;
            c = b;
            b = b + rotl32(a + f + K_MD5[i] + m[g], SHIFT_MD5[round][i % 4]);
            a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d;
    }
}

void vyr_md5(const void* data, size_t len, uint8_t* out) {
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint8_t buf[64];
    size_t buf_len = 0;
    feed_blocks(h, md5_blocks, buf, &buf_len, 64, (const uint8_t*)data, len);
    uint8_t pad[72] = {0x80};
    size_t pad_len = (buf_len < 56 ? 56 : 120) - buf_len;
    uint64_t bits = (uint64_t)len * 8;
    store_le32(pad + pad_len, (uint32_t)bits);
    store_le32(pad + pad_len + 4, (uint32_t)(bits >> 32));
    feed_blocks(h, md5_blocks, buf, &buf_len, 64, pad, pad_len + 8);
    for (int i = 0; i < 4; i++) store_le32(out + 4 * i, h[i]);
}

/* ---- HMAC-SHA256 (RFC 2104) ---- */

void vyr_hmac_sha256(const void* key, size_t key_len, const void* msg, size_t msg_len,
                     uint8_t* out) {
    uint8_t block[64] = {0};
    if (key_len > 64) {
        vyr_sha256(key, key_len, block);
    } else if (key_len > 0) {
        memcpy(block, key, key_len);
    }
    uint8_t pad[64];
    uint8_t inner[32];
    Sha256 s;
    for (int i = 0; i < 64; i++) pad[i] = block[i] ^ 0x36;
    sha256_init(&s);
    sha256_update(&s, pad, 64);
    sha256_update(&s, msg, msg_len);
    sha256_final(&s, inner);
    for (int i = 0; i < 64; i++) pad[i] = block[i] ^ 0x5c;
    sha256_init(&s);
    sha256_update(&s, pad, 64);
    sha256_update(&s, inner, 32);
    sha256_final(&s, out);
}

/* ---- hex output and random bytes ---- */

void vyr_hex_encode(const uint8_t* bytes, size_t n, char* out) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; i++) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    out[2 * n] = '\0';
}

void vyr_sha256_hex(const void* data, size_t len, char* out) {
    uint8_t d[VYR_SHA256_SIZE];
    vyr_sha256(data, len, d);
    vyr_hex_encode(d, sizeof d, out);
}

void vyr_md5_hex(const void* data, size_t len, char* out) {
    uint8_t d[VYR_MD5_SIZE];
    vyr_md5(data, len, d);
    vyr_hex_encode(d, sizeof d, out);
}

void vyr_random_bytes(uint8_t* buffer, size_t n) {
    if (n == 0) return;
    if (!vyr_sys_random(buffer, n)) {
        /* Predictable bytes would be worse than stopping: keys and nonces
         * come from here. */
        rt_panic("the system's secure random source failed");
    }
}

/* ---- PBKDF2-HMAC-SHA256 (RFC 8018, section 5.2) ---- */

/* The SHA-256 state after the one block key ^ pad, the start of every HMAC under that key. */
static void hmac_half(const uint8_t block[64], uint8_t pad, uint32_t state[8]) {
    Sha256 s;
    uint8_t padded[64];
    for (int i = 0; i < 64; i++) padded[i] = block[i] ^ pad;
    sha256_init(&s);
    sha256_blocks(s.h, padded, 1);
    memcpy(state, s.h, sizeof s.h);
}

/* SHA-256 of a 64-byte prefix already compressed into start, followed by the 32 bytes
 * in: one padded block, as every iteration of PBKDF2 hashes. */
static void hash_after(const uint32_t start[8], const uint8_t in[32], uint8_t out[32]) {
    uint8_t block[64] = {0};
    memcpy(block, in, 32);
    block[32] = 0x80;
    store_be64(block + 56, (64 + 32) * 8);
    uint32_t state[8];
    memcpy(state, start, sizeof state);
    sha256_blocks(state, block, 1);
    for (int i = 0; i < 8; i++) store_be32(out + 4 * i, state[i]);
}

void vyr_pbkdf2_hmac_sha256(const void* password, size_t password_len, const void* salt,
                            size_t salt_len, uint32_t iterations, uint8_t* out, size_t out_len) {
    uint8_t key[64] = {0};
    if (password_len > 64) {
        vyr_sha256(password, password_len, key);
    } else if (password_len > 0) {
        memcpy(key, password, password_len);
    }
    /* The two halves of HMAC are hashed from the key once, not once per iteration. */
    uint32_t inner[8], outer[8];
    hmac_half(key, 0x36, inner);
    hmac_half(key, 0x5c, outer);
    for (uint32_t block = 1; out_len > 0; block++) {
        uint8_t index[4], u[32], t[32];
        store_be32(index, block);
        Sha256 s;
        memcpy(s.h, inner, sizeof inner);
        s.buf_len = 0;
        s.total = 64;
        sha256_update(&s, salt, salt_len);
        sha256_update(&s, index, 4);
        sha256_final(&s, u);
        hash_after(outer, u, u);
        memcpy(t, u, 32);
        for (uint32_t i = 1; i < iterations; i++) {
            hash_after(inner, u, u);
            hash_after(outer, u, u);
            for (int j = 0; j < 32; j++) t[j] ^= u[j];
        }
        size_t take = out_len < 32 ? out_len : 32;
        memcpy(out, t, take);
        out += take;
        out_len -= take;
    }
}
