// Digests against the published test vectors, and the secure random source.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rt_crypto.h"

namespace {

std::string hex(const uint8_t* d, size_t n) {
    std::string s(2 * n, '\0');
    vyr_hex_encode(d, n, &s[0]);
    return s;
}

std::string sha256(const std::string& m) {
    uint8_t d[32];
    vyr_sha256(m.data(), m.size(), d);
    return hex(d, 32);
}

std::string md5(const std::string& m) {
    uint8_t d[16];
    vyr_md5(m.data(), m.size(), d);
    return hex(d, 16);
}

std::string sha512(const std::string& m) {
    uint8_t d[64];
    vyr_sha512(m.data(), m.size(), d);
    return hex(d, 64);
}

std::string hmac(const std::string& key, const std::string& msg) {
    uint8_t d[32];
    vyr_hmac_sha256(key.data(), key.size(), msg.data(), msg.size(), d);
    return hex(d, 32);
}

const std::string kNist56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct DigestCase {
    std::string message;
    const char* sha256;
    const char* md5;
};

TEST(Crypto, Sha256AndMd5StandardVectors) {
    const DigestCase cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "900150983cd24fb0d6963f7d28e17f72"},
        {kNist56, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "8215ef0796a20bcaaae116d3876c664a"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sha256(c.message), c.sha256) << "length " << c.message.size();
        EXPECT_EQ(md5(c.message), c.md5) << "length " << c.message.size();
    }
}

// Lengths 55 to 65 cross the boundary where the length field needs a second
// padding block.
TEST(Crypto, FinalBlockBoundaries) {
    const char* sha[] = {
        "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
        "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",
        "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6",
        "d5c039b748aa64665782974ec3dc3025c042edf54dcdc2b5de31385b094cb678",
        "111bb261277afd65f0744b247cd3e47d386d71563d0ed995517807d5ebd4fba3",
        "11ee391211c6256460b6ed375957fadd8061cafbb31daf967db875aebd5aaad4",
        "35d5fc17cfbbadd00f5e710ada39f194c5ad7c766ad67072245f1fad45f0f530",
        "f506898cc7c2e092f9eb9fadae7ba50383f5b46a2a4fe5597dbb553a78981268",
        "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34",
        "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb",
        "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0",
    };
    const char* md[] = {
        "ef1772b6dff9a122358552954ad0df65", "3b0c8ac703f828b04c6c197006d17218",
        "652b906d60af96844ebd21b674f35e93", "dc2f2f2462a0d72358b2f99389458606",
        "762fc2665994b217c52c3c2eb7d9f406", "cc7ed669cf88f201c3297c6a91e1d18d",
        "cced11f7bbbffea2f718903216643648", "24612f0ce2c9d2cf2b022ef1e027a54f",
        "b06521f39153d618550606be297466d5", "014842d480b571495a4a0363793f7367",
        "c743a45e0d2e6a95cb859adae0248435",
    };
    for (int n = 55; n <= 65; n++) {
        std::string m(n, 'a');
        EXPECT_EQ(sha256(m), sha[n - 55]) << "length " << n;
        EXPECT_EQ(md5(m), md[n - 55]) << "length " << n;
    }
}

// The three SHA-256 compressions: portable code, the CPU's SHA instructions,
// and AVX2 with BMI2. The last two return 0 where the CPU lacks what they use.
struct Sha256Path {
    const char* name;
    int (*compress)(uint32_t state[8], const uint8_t* p, size_t count);
};

int compress_portable(uint32_t state[8], const uint8_t* p, size_t count) {
    vyr_sha256_compress_portable(state, p, count);
    return 1;
}

const Sha256Path kSha256Paths[] = {
    {"portable", compress_portable},
    {"SHA instructions", vyr_sha256_compress_cpu},
    {"AVX2 and BMI2", vyr_sha256_compress_avx2},
};

// The SHA-256 digest of m in hex, padded here and compressed by one path in a
// single call (so that long messages run that path over many blocks at once);
// "" when the CPU lacks the path.
std::string sha256_by(const Sha256Path& path, const std::string& m) {
    std::string padded = m + '\x80';
    padded.append((119 - m.size() % 64) % 64, '\0');
    uint64_t bits = static_cast<uint64_t>(m.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8) padded += static_cast<char>(bits >> shift);
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* p = reinterpret_cast<const uint8_t*>(padded.data());
    if (!path.compress(h, p, padded.size() / 64)) return "";
    uint8_t d[32];
    for (int i = 0; i < 32; i++) d[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return hex(d, 32);
}

// Every compression the CPU has gives the published digests, from the empty
// message (one block) through three blocks to the million 'a's (15626 blocks).
TEST(Crypto, Sha256EveryPathGivesTheStandardDigests) {
    const struct {
        std::string message;
        const char* sha256;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {kNist56, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
         "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& path : kSha256Paths) {
        if (sha256_by(path, "").empty()) continue;
        for (const auto& c : cases) {
            EXPECT_EQ(sha256_by(path, c.message), c.sha256)
                << path.name << ", length " << c.message.size();
        }
    }
}

// Every length from 0 to 200 (one to four blocks, each boundary crossed) gives
// the same digest by every path as by vyr_sha256.
TEST(Crypto, Sha256PathsAgreeForEveryLengthUpTo200) {
    std::string m;
    uint32_t x = 7;
    for (size_t n = 0; n <= 200; n++) {
        std::string expected = sha256(m);
        for (const auto& path : kSha256Paths) {
            std::string got = sha256_by(path, m);
            if (got.empty()) continue;
            ASSERT_EQ(got, expected) << path.name << ", length " << n;
        }
        x = x * 1103515245u + 12345u;
        m += static_cast<char>(x >> 16);
    }
}

// The compressions with the CPU's SHA instructions and with AVX2 and BMI2 must
// agree with the portable one on the same blocks from arbitrary states (where
// the CPU has them; the portable code alone is still checked by the vectors
// above). Odd block counts leave AVX2's last block to its one-block loop.
TEST(Crypto, Sha256CompressionPathsAgree) {
    std::vector<uint8_t> data(64 * 37);
    uint32_t x = 99;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    bool has_cpu_path = false;
    for (const auto& path : kSha256Paths) {
        for (size_t blocks : {1u, 2u, 3u, 5u, 37u}) {
            for (uint32_t seed : {0u, 0xFFFFFFFFu, 0x6a09e667u}) {
                uint32_t portable[8], cpu[8];
                for (int i = 0; i < 8; i++) {
                    portable[i] = cpu[i] = seed * (i + 1) + 0x9e3779b9u * i;
                }
                vyr_sha256_compress_portable(portable, data.data(), blocks);
                if (!path.compress(cpu, data.data(), blocks)) continue;
                if (path.compress != compress_portable) has_cpu_path = true;
                EXPECT_EQ(std::vector<uint32_t>(cpu, cpu + 8),
                          std::vector<uint32_t>(portable, portable + 8))
                    << path.name << ", " << blocks << " blocks, seed " << seed;
            }
        }
    }
    if (!has_cpu_path) GTEST_SKIP() << "this CPU has neither SHA instructions nor AVX2 and BMI2";
}

TEST(Crypto, HmacSha256Rfc4231AndKeyBlockEdges) {
    std::string key64, key65;
    for (int i = 0; i < 65; i++) (i < 64 ? key64 : key65) += static_cast<char>(i);
    key65 = key64 + key65;
    struct {
        std::string key, msg;
        const char* mac;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        // A 64-byte key is used as it is; a 65-byte key is hashed first.
        {key64, "message", "eb97f15211c02e38e3213edb045e8301601867c1cd49df01c687eb04f8909e98"},
        {key65, "message", "2d55f05a56fff8d5ba47a50eb1c006240377002f70e09d8862f8a5cb1c880e4a"},
    };
    for (const auto& c : cases) EXPECT_EQ(hmac(c.key, c.msg), c.mac) << "key " << c.key.size();
}

TEST(Crypto, Sha512Vectors) {
    EXPECT_EQ(sha512(""),
              "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
              "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e");
    EXPECT_EQ(sha512("abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // Lengths around the 112-byte boundary of SHA-512's 128-byte block.
    EXPECT_EQ(sha512(std::string(111, 'a')),
              "fa9121c7b32b9e01733d034cfc78cbf67f926c7ed83e82200ef86818196921760b4beff48404df811b"
              "953828274461673c68d04e297b0eb7b2b4d60fc6b566a2");
    EXPECT_EQ(sha512(std::string(112, 'a')),
              "c01d080efd492776a1c43bd23dd99d0a2e626d481e16782e75d54c2503b5dc32bd05f0f1ba33e568b8"
              "8fd2d970929b719ecbb152f58f130a407c8830604b70ca");
    EXPECT_EQ(sha512(std::string(129, 'a')),
              "4f681e0bd53cda4b5a2041cc8a06f2eabde44fb16c951fbd5b87702f07aeab611565b19c47fde30587"
              "177ebb852e3971bbd8d3fd30da18d71037dfbd98420429");
}

TEST(Crypto, HexHelpersWriteTerminatedDigests) {
    char s[66], m[34];
    memset(s, 'x', sizeof s);
    memset(m, 'x', sizeof m);
    vyr_sha256_hex("abc", 3, s);
    vyr_md5_hex("abc", 3, m);
    EXPECT_STREQ(s, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_STREQ(m, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(s[65], 'x');
    EXPECT_EQ(m[33], 'x');
}

TEST(Crypto, RandomBytesComeFromTheSystemSource) {
    uint8_t untouched[4] = {1, 2, 3, 4};
    vyr_random_bytes(untouched, 0);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[3], 4);

    // Two draws of 64 bytes collide or come out all zero with probability 2^-512:
    // the old rand()-based filler gave the same bytes in every run.
    std::vector<uint8_t> a(64, 0), b(64, 0);
    vyr_random_bytes(a.data(), a.size());
    vyr_random_bytes(b.data(), b.size());
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<uint8_t>(64, 0));
}

}  // namespace
