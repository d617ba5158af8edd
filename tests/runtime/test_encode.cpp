// Digests as byte vectors, hex and base64 both ways (bad input an Err), password hashes,
// random values from the secure source, and is_close.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "boxed_text.h"
#include "rt_crypto.h"
#include "rt_encode.h"
#include "rt_result.h"

namespace {

rt_string_t str(const std::string& s) {
    return rt_string_from_bytes(s.data(), s.size());
}

// Takes a string result: its bytes, and the string released.
std::string take(rt_string_t s) {
    std::string text(s.data, (size_t)s.length);
    rt_string_release(&s);
    return text;
}

// The bytes of a byte vector (int64_t elements), freed.
std::string take_bytes(VyrVec v) {
    EXPECT_EQ(v.elem_size, sizeof(int64_t));
    std::string out;
    for (uint64_t i = 0; i < v.len; i++) {
        int64_t b = *(int64_t*)rt_vec_get(&v, (int64_t)i);
        EXPECT_TRUE(b >= 0 && b <= 255);
        out.push_back((char)b);
    }
    free(v.data);
    return out;
}

// The bytes of an Ok holding a heap byte vector, or "<Err: reason>".
std::string take_decoded(VyrResult r) {
    if (r.tag != RESULT_OK) return "<Err: " + take_reason(r) + ">";
    VyrVec* v = (VyrVec*)r.data.ptr_val;
    std::string bytes = take_bytes(*v);
    free(v);
    return bytes;
}

template <typename F>
auto on(const std::string& s, F f) {
    rt_string_t t = str(s);
    auto r = f(t);
    rt_string_release(&t);
    return r;
}

std::string hex(const std::string& bytes) {
    return take(on(bytes, hex_encode));
}

TEST(RtEncode, DigestsAsByteVectors) {
    struct Case {
        VyrVec (*digest)(rt_string_t);
        std::string input;
        const char* hex;
    } cases[] = {
        {rt_sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {rt_sha256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {rt_md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {rt_sha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c2"
         "3a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex(take_bytes(on(c.input, c.digest))), c.hex) << c.input;
    }
    // RFC 4231, test case 2.
    rt_string_t key = str("Jefe"), msg = str("what do ya want for nothing?");
    EXPECT_EQ(hex(take_bytes(rt_hmac_sha256(key, msg))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    rt_string_release(&key);
    rt_string_release(&msg);
}

TEST(RtEncode, HexBothWays) {
    VyrVec bytes = rt_vec_new(sizeof(int64_t));
    for (int64_t b : {0, 1, 127, 128, 255}) rt_vec_push(&bytes, &b);
    EXPECT_EQ(take(bytes_to_hex(bytes)), "00017f80ff");
    free(bytes.data);
    EXPECT_EQ(take(bytes_to_hex(rt_vec_new(sizeof(int64_t)))), "");
    EXPECT_EQ(hex(std::string("\0\xfe", 2)), "00fe");

    struct Case {
        const char* text;
        std::string decoded;
    } cases[] = {
        {"", ""},
        {"00fe7F", std::string("\0\xfe\x7f", 3)},
        {"ABCDEF", "\xab\xcd\xef"},
        {"abc", "<Err: invalid hex: an odd number of digits>"},
        {"0g", "<Err: invalid hex: 'g' at offset 1>"},
        {"12 4", "<Err: invalid hex: ' ' at offset 2>"},
        {"\xff"
         "0",
         "<Err: invalid hex: byte 0xff at offset 0>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(take_decoded(on(c.text, hex_decode)), c.decoded) << c.text;
}

// The text of String.from_utf8 of the given element values, or "<Err: reason>".
std::string from_utf8(const std::vector<int64_t>& values) {
    VyrVec v = rt_vec_new(sizeof(int64_t));
    for (int64_t b : values) rt_vec_push(&v, &b);
    VyrResult r = rt_string_from_utf8(v);
    free(v.data);
    if (r.tag != RESULT_OK) return "<Err: " + take_reason(r) + ">";
    return take_boxed_text(r.data.ptr_val);
}

std::vector<int64_t> values_of(const std::string& bytes) {
    std::vector<int64_t> out;
    for (unsigned char c : bytes) out.push_back(c);
    return out;
}

TEST(RtEncode, FromUtf8AcceptsOnlyWellFormedText) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string expected;  // the text, or the Err
    } cases[] = {
        {"empty", "", ""},
        {"ascii with NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"stray continuation", "ab\x80", "<Err: invalid UTF-8: byte 0x80 at offset 2>"},
        {"cut sequence", "x\xe2\x82", "<Err: invalid UTF-8: byte 0xe2 at offset 1>"},
        {"overlong slash", "\xc0\xaf", "<Err: invalid UTF-8: byte 0xc0 at offset 0>"},
        {"overlong three", "\xe0\x80\xaf", "<Err: invalid UTF-8: byte 0xe0 at offset 0>"},
        {"surrogate", "\xed\xa0\x80", "<Err: invalid UTF-8: byte 0xed at offset 0>"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "<Err: invalid UTF-8: byte 0xf4 at offset 0>"},
        {"no lead byte F5", "\xf5\x80\x80\x80", "<Err: invalid UTF-8: byte 0xf5 at offset 0>"},
        {"bad third byte", "\xe2\x82\x41", "<Err: invalid UTF-8: byte 0xe2 at offset 0>"},
    };
    for (const Case& c : cases) EXPECT_EQ(from_utf8(values_of(c.bytes)), c.expected) << c.label;
    EXPECT_EQ(from_utf8({104, 300}), "<Err: value 300 at index 1 is not a byte (0 to 255)>");
    EXPECT_EQ(from_utf8({-1}), "<Err: value -1 at index 0 is not a byte (0 to 255)>");
}

TEST(RtEncode, Base64BothWays) {
    // RFC 4648, section 10, and bytes that use the last two letters of the alphabet.
    struct Pair {
        std::string plain;
        const char* encoded;
    } pairs[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {"\xfb\xff\xbf", "+/+/"}};
    for (const Pair& p : pairs) {
        EXPECT_EQ(take(on(p.plain, base64_encode)), p.encoded);
        EXPECT_EQ(take_decoded(on(p.encoded, base64_decode)), p.plain) << p.encoded;
    }
    struct Case {
        const char* text;
        std::string decoded;
    } cases[] = {
        {"Zm9vYg", "foob"},  // padding may be left out
        {"Zm8", "fo"},
        {"Zm9v!", "<Err: invalid base64: '!' at offset 4>"},
        {"Zm=v", "<Err: invalid base64: '=' at offset 2>"},
        {"Zg=", "<Err: invalid base64: padding that does not end a group of four>"},
        {"Zm9vY", "<Err: invalid base64: a length no base64 text has>"},
        {"Zg===", "<Err: invalid base64: padding that does not end a group of four>"},
        {"Zm 9v", "<Err: invalid base64: ' ' at offset 2>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(take_decoded(on(c.text, base64_decode)), c.decoded) << c.text;
    }
}

TEST(RtEncode, Pbkdf2MatchesPublishedVectors) {
    // RFC 7914, section 11 (PBKDF2-HMAC-SHA256, 64 bytes).
    uint8_t out[64];
    vyr_pbkdf2_hmac_sha256("passwd", 6, "salt", 4, 1, out, sizeof out);
    EXPECT_EQ(hex(std::string((char*)out, sizeof out)),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991"
              "664b39d77ef317c71b845b1e30bd509112041d3a19783");
    // Many iterations.
    vyr_pbkdf2_hmac_sha256("Password", 8, "NaCl", 4, 80000, out, sizeof out);
    EXPECT_EQ(hex(std::string((char*)out, sizeof out)),
              "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549ad"
              "b841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    // A password longer than a SHA-256 block is hashed first; a length of no whole block.
    std::string long_password(100, 'k');
    vyr_pbkdf2_hmac_sha256(long_password.data(), 100, "NaCl", 4, 3, out, 40);
    EXPECT_EQ(hex(std::string((char*)out, 40)),
              "c59d6ebf62a532411bd5d636667cdf91ccdf6ccb1049fc1e6df8601b0c8c8595e1e213e2eeabb4c3");
}

TEST(RtEncode, PasswordHashStoresNoPasswordAndVerifies) {
    rt_string_t pw = str("correct horse"), other = str("correct horsf");
    auto start = std::chrono::steady_clock::now();
    std::string stored = take(hash_password(pw));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("hash_password took %.3f s\n", seconds);
    ASSERT_EQ(stored.rfind("pbkdf2-sha256$600000$", 0), 0u) << stored;
    EXPECT_EQ(stored.find("correct"), std::string::npos);
    // Two hashes of one password differ by their salt.
    std::string again = take(hash_password(pw));
    EXPECT_NE(stored, again);
    rt_string_t s = str(stored);
    EXPECT_EQ(verify_password(pw, s), 1);
    EXPECT_EQ(verify_password(other, s), 0);
    rt_string_release(&s);

    // A stored text that is not of the form written is no match, however close.
    std::string salt_and_hash = stored.substr(std::string("pbkdf2-sha256$600000$").size());
    for (std::string bad :
         {std::string(""), std::string("pbkdf2-sha256"), "pbkdf2-sha1$600000$" + salt_and_hash,
          "pbkdf2-sha256$0$" + salt_and_hash, "pbkdf2-sha256$99999999999$" + salt_and_hash,
          "pbkdf2-sha256$600000$" + salt_and_hash.substr(0, 30),
          stored.substr(0, stored.size() - 4), stored + "AAAA", std::string("pbkdf2-sha256$1$$")}) {
        rt_string_t b = str(bad);
        EXPECT_EQ(verify_password(pw, b), 0) << bad;
        rt_string_release(&b);
    }
    rt_string_release(&pw);
    rt_string_release(&other);
}

TEST(RtEncode, RandomIntStaysInItsBoundsAndReachesThem) {
    struct Case {
        int64_t low, high;
    } cases[] = {{1, 6}, {-3, 3}, {5, 5}, {0, 1}};
    for (const Case& c : cases) {
        std::set<int64_t> seen;
        for (int i = 0; i < 2000; i++) {
            int64_t x = random_int(c.low, c.high);
            ASSERT_GE(x, c.low);
            ASSERT_LE(x, c.high);
            seen.insert(x);
        }
        EXPECT_EQ((int64_t)seen.size(), c.high - c.low + 1) << "every value comes up";
    }
    const int64_t lo = std::numeric_limits<int64_t>::min(),
                  hi = std::numeric_limits<int64_t>::max();
    std::set<int64_t> wide;
    for (int i = 0; i < 64; i++) wide.insert(random_int(lo, hi));
    EXPECT_GT(wide.size(), 60u);
    for (int i = 0; i < 100; i++) EXPECT_GE(random_int(hi - 1, hi), hi - 1);
}

TEST(RtEncode, RandomBytes) {
    EXPECT_EQ(take_bytes(rt_random_bytes(0)), "");
    std::string a = take_bytes(rt_random_bytes(32)), b = take_bytes(rt_random_bytes(32));
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

using RtEncodeDeathTest = ::testing::Test;

TEST_F(RtEncodeDeathTest, MisuseEndsTheProgramNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(random_int(2, 1), "lower bound 2 is above the upper bound 1");
    EXPECT_DEATH(rt_random_bytes(-1), "negative count");
    VyrVec bad = rt_vec_new(sizeof(int64_t));
    int64_t big = 256;
    rt_vec_push(&bad, &big);
    EXPECT_DEATH(bytes_to_hex(bad), "value 256 at index 0 is not a byte");
    free(bad.data);
}

TEST(RtEncode, IsClose) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double a, b;
        int close;
    } cases[] = {
        {0.1 + 0.2, 0.3, 1}, {1e12, 1e12 + 1e-3, 1}, {1.0, 1.0001, 0},
        {0.0, 1e-12, 1},     {0.0, 1e-6, 0},         {inf, inf, 1},
        {inf, 1e308, 0},     {nan, nan, 0},          {-2.5, -2.5, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(is_close(c.a, c.b), c.close) << c.a << " " << c.b;
}

}  // namespace
