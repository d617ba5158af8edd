// Fingerprints over whole files, built-in module names and cache file names.
#include "driver/build_cache.h"

#include <gtest/gtest.h>

#include "temp_tree.h"

using namespace vyr::driver;
using vyr::testing_support::TempTree;

namespace {

std::string pattern_600() {
    std::string data;
    for (int i = 0; i < 600; ++i) data.push_back(static_cast<char>((i * 7 + 3) % 256));
    return data;
}

TEST(Fingerprint, KnownValues) {
    struct Case {
        std::string contents;
        std::string fingerprint;
    };
    const Case cases[] = {
        {"abc", "000000000002d57f"},
        {"", "0000000000000000"},
        // Eight bytes and more are folded eight at a time, the rest one by one.
        {"abcdefgh", "000008b6ed38908c"},
        {"abcdefghijklm", "7d3a870badd6497a"},
        // Every one of the 600 bytes counts, not only the first 512.
        {pattern_600(), "9e012056c982710c"},
    };
    TempTree tree;
    for (const Case& c : cases) {
        tree.write("f", c.contents);
        EXPECT_EQ(fingerprint_file((tree / "f").string()), c.fingerprint) << c.contents.size();
        EXPECT_EQ(fingerprint_text(c.contents), c.fingerprint) << c.contents.size();
    }
}

TEST(Fingerprint, SeesAnEditPastByte512) {
    TempTree tree;
    std::string data = pattern_600();
    tree.write("a", data);
    data[550] = static_cast<char>(data[550] + 1);
    tree.write("b", data);
    EXPECT_NE(fingerprint_file((tree / "a").string()), fingerprint_file((tree / "b").string()));
}

TEST(Fingerprint, MissingFileOrDirectoryGivesEmptyText) {
    TempTree tree;
    EXPECT_EQ(fingerprint_file((tree / "missing").string()), "");
    EXPECT_EQ(fingerprint_file(tree.root().string()), "");
}

// The test program stands in for the toolchain: it has an identity, and the
// same one on every call.
TEST(ToolchainIdentity, KnownAndStable) {
    const std::string identity = toolchain_identity();
    EXPECT_FALSE(identity.empty());
    EXPECT_EQ(toolchain_identity(), identity);
}

TEST(BuiltinModule, ExactNamesWithOrWithoutStd) {
    for (const char* name :
         {"io", "fs", "db", "env", "vec", "map", "math", "json", "http", "core", "arena", "async",
          "string", "process", "concurrency", "collections", "std.io", "std.collections"}) {
        EXPECT_TRUE(is_builtin_module(name)) << name;
    }
    for (const char* name : {"", "IO", "std", "std.", "std.std.io", "io.x", "geo.point", " io",
                             "strings", "std.geo"}) {
        EXPECT_FALSE(is_builtin_module(name)) << name;
    }
}

TEST(CachePaths, NamesFromTheSourceAndModule) {
    CachePaths hello = cache_paths("src/hello.vyr");
    EXPECT_EQ(hello.stem, "hello");
    EXPECT_EQ(hello.main_c, "hello.c");
    EXPECT_EQ(hello.main_hash, (std::filesystem::path(".vyr_cache") / "hello.hash").string());
    EXPECT_EQ(cache_paths("my.prog.vyr").stem, "my.prog");
    EXPECT_EQ(cache_paths(".hidden").stem, ".hidden");
    EXPECT_EQ(module_c_file("geo.point"),
              (std::filesystem::path(".vyr_cache") / "geo_point.c").string());
    EXPECT_EQ(module_marker_file("geo.point"),
              (std::filesystem::path(".vyr_cache") / "geo_point.hash").string());
}

}  // namespace
