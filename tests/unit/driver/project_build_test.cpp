// The project build in a temporary directory: the cache files of a first
// build, hits and misses, programs sharing a cache, the type check's module
// limit, the warnings about imports, failures that leave nothing behind, and
// inputs on which fuzzing found the build crashing.
#include "driver/project_build.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "driver/build_cache.h"
#include "self_referring_aliases.h"
#include "temp_tree.h"

using namespace vyr::driver;
using vyr::testing_support::TempTree;
namespace fs = std::filesystem;

namespace {

// Runs project builds in a temporary tree and checks the result, the files left on disk and the
// reports. A test writes sources, calls build, then often changes one input (a source, the
// toolchain identity or a C file) and builds again in the same tree, so the second build meets the
// first one's cache. Hits and misses are told apart by planting marker text in a C file: a hit
// leaves the marker, a miss writes the translation over it. The order of steps matters, since the
// tree and its cache last for the whole test while the captured reports last for one build.
const char* const kPoint =
    "struct Point {\n    x: Int,\n    y: Int,\n}\n\nfn manhattan(p: Point) -> Int {\n    p.x + "
    "p.y\n}\n";
const char* const kMain =
    "import geo.point\n\nfn main() {\n    let p = Point { x: 3, y: 4 }\n    let d = "
    "manhattan(p)\n}\n";

// Tests reach the build through this fixture, and gtest makes a fresh one for each test, so no
// cache passes from one test to the next. Within a test the tree is kept between builds, and a
// change to toolchain takes effect at the next build.
class ProjectBuild : public ::testing::Test {
  protected:
    ProjectBuildResult build(const std::string& source) {
        // Without the reset the reports of an earlier build would still be in the streams, and
        // checks such as an empty err or starts_with would judge the wrong build.
        out.str("");
        err.str("");
        ProjectBuildSettings settings;
        settings.working_directory = tree.root();
        // The tree is both the working directory and the only root, so C files and .vyr_cache land
        // beside the sources and paths in the tests are relative to one place.
        settings.roots = std::vector<fs::path>{tree.root()};
        settings.out = &out;
        settings.err = &err;
        settings.toolchain_identity = toolchain;
        return build_project(source, settings);
    }
    // Gives only the names of the C files, since a module's text may be empty in the result
    // although its file on disk is not.
    std::set<std::string> keys(const ProjectBuildResult& result) {
        std::set<std::string> names;
        for (const auto& [path, text] : result.c_files) names.insert(path);
        return names;
    }
    // Directory order is unspecified, so the names go into a sorted set. The iterator throws if
    // .vyr_cache does not exist; call this only after a build that made it.
    std::set<std::string> cache_files() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(tree / ".vyr_cache")) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
    // Reads the file as it is now, so a test must ask before it rewrites a source whose earlier
    // fingerprint it wants to compare.
    std::string fingerprint(const std::string& relative) {
        return fingerprint_file((tree / relative).string());
    }
    // Keeps only the lines of err that start with "Warning:", in their order and each ended by a
    // newline again, so that the result compares directly with the expected text of a case.
    std::string warnings() {
        std::string lines, line;
        std::istringstream in(err.str());
        while (std::getline(in, line)) {
            if (line.starts_with("Warning:")) lines += line + "\n";
        }
        return lines;
    }

    TempTree tree;
    std::ostringstream out, err;
    std::string toolchain = "12345 67890";  // the identity the builds run as
    // Path of the module's C file relative to the tree. In the cache directory the dot of the name
    // becomes an underscore: geo.point is stored as geo_point.c.
    const std::string module_c = module_c_file("geo.point");
};

TEST_F(ProjectBuild, FirstBuildWritesTheCache) {
    tree.write("geo/point.vyr", kPoint);
    tree.write("main.vyr", kMain);
    ProjectBuildResult result = build("main.vyr");
    ASSERT_TRUE(result.success) << err.str();
    EXPECT_EQ(keys(result), (std::set<std::string>{module_c, "main.c"}));
    EXPECT_EQ(result.c_files.at("main.c"), tree.read("main.c"));
    // The module is listed with an empty text; its translation is read from disk below. The main
    // program's text is in the result as well as in main.c.
    EXPECT_EQ(result.c_files.at(module_c), "");
    EXPECT_EQ(cache_files(), (std::set<std::string>{"geo_point.c", "geo_point.hash", "main.hash"}));
    // The stored value is the fingerprints joined in a fixed order: the main file, its modules,
    // then the toolchain identity. A change in any part, or in their order, gives another string
    // and so a miss.
    const std::string program =
        fingerprint("main.vyr") + fingerprint("geo/point.vyr") + fingerprint_text(toolchain);
    EXPECT_EQ(tree.read(".vyr_cache/main.hash"), program);
    // The module's marker is made from its own fingerprint and the whole program's, which ties the
    // C file to the program that it was translated for.
    EXPECT_EQ(tree.read(".vyr_cache/geo_point.hash"),
              module_marker(fingerprint("geo/point.vyr"), program));
    EXPECT_NE(tree.read(module_c).find("manhattan"), std::string::npos);
    EXPECT_EQ(err.str(), "");
}

TEST_F(ProjectBuild, UnchangedSourcesHitWithoutRewriting) {
    tree.write("geo/point.vyr", kPoint);
    tree.write("main.vyr", kMain);
    ASSERT_TRUE(build("main.vyr").success) << err.str();
    const std::string main_text = tree.read("main.c");
    // No translation yields this text, so finding it after the second build proves that the
    // module's C file was not written again.
    tree.write(module_c, "/* from the first build */\n");
    ProjectBuildResult again = build("main.vyr");
    ASSERT_TRUE(again.success);
    EXPECT_EQ(keys(again), (std::set<std::string>{module_c, "main.c"}));
    // On a hit the main program's text is still handed back, equal to what the first build wrote.
    EXPECT_EQ(again.c_files.at("main.c"), main_text);
    EXPECT_EQ(tree.read(module_c), "/* from the first build */\n");
}

TEST_F(ProjectBuild, EditPastByte512OfAModuleMisses) {
    // Makes a module whose end lies well past byte 512: kPoint has 90 bytes, and the comment line
    // adds 3 + 600 + 1, for 694 in all.
    std::string padded = std::string(kPoint) + "// " + std::string(600, 'a') + "\n";
    tree.write("geo/point.vyr", padded);
    tree.write("main.vyr", kMain);
    ASSERT_TRUE(build("main.vyr").success) << err.str();
    tree.write(module_c, "/* stale */\n");
    // Index 684 is one of the padding letters, since only the final newline follows them. The edit
    // stays inside a comment, so neither the size nor the meaning of the module changes and only
    // its bytes can cause the miss.
    padded[padded.size() - 10] = 'b';  // same size, past byte 512
    tree.write("geo/point.vyr", padded);
    ASSERT_TRUE(build("main.vyr").success);
    EXPECT_NE(tree.read(module_c).find("manhattan"), std::string::npos);
}

// A rebuilt toolchain may translate the same sources differently: its first
// build writes every C file again, and the next build of that toolchain hits.
TEST_F(ProjectBuild, AnotherToolchainMisses) {
    tree.write("geo/point.vyr", kPoint);
    tree.write("main.vyr", kMain);
    ASSERT_TRUE(build("main.vyr").success) << err.str();
    // Taken before the identity changes, because the next build replaces the stored hash.
    const std::string old_hash = tree.read(".vyr_cache/main.hash");
    tree.write(module_c, "/* old toolchain */\n");
    tree.write("main.c", "/* old toolchain */\n");
    // The sources stay as they are, so the identity is the only part of the fingerprint that
    // differs and the only reason for a miss.
    toolchain = "12345 67891";
    ProjectBuildResult rebuilt = build("main.vyr");
    ASSERT_TRUE(rebuilt.success) << err.str();
    EXPECT_NE(rebuilt.c_files.at("main.c").find("main"), std::string::npos);
    EXPECT_NE(rebuilt.c_files.at("main.c"), "/* old toolchain */\n");
    EXPECT_NE(tree.read(module_c).find("manhattan"), std::string::npos);
    EXPECT_NE(tree.read(".vyr_cache/main.hash"), old_hash);
    // A second marker, planted after the rebuild: it survives only if that build stored the
    // fingerprint with the new identity.
    tree.write(module_c, "/* same toolchain */\n");
    ASSERT_TRUE(build("main.vyr").success);
    EXPECT_EQ(tree.read(module_c), "/* same toolchain */\n");
}

TEST_F(ProjectBuild, MissingCFilesMiss) {
    tree.write("geo/point.vyr", kPoint);
    tree.write("main.vyr", kMain);
    ASSERT_TRUE(build("main.vyr").success) << err.str();
    // Each build writes the removed file again, so the next round starts from a complete cache
    // with just the other file missing. The explicit std::string gives both elements of the braced
    // list one type.
    for (const std::string& removed : {module_c, std::string("main.c")}) {
        fs::remove(tree / removed);
        ProjectBuildResult result = build("main.vyr");
        ASSERT_TRUE(result.success);
        EXPECT_EQ(keys(result), (std::set<std::string>{module_c, "main.c"})) << removed;
        EXPECT_TRUE(tree.exists(removed)) << removed;
    }
}

// Two programs in one directory, each with its own module util: neither may
// compile the other's C file.
TEST_F(ProjectBuild, AnotherProgramsModuleOfTheSameNameMisses) {
    tree.write("p1/util.vyr", "fn from_one() -> Int { 1 }\n");
    tree.write("p1/one.vyr", "import util\nfn main() {\n    let x = from_one()\n}\n");
    tree.write("p2/util.vyr", "fn from_two() -> Int { 2 }\n");
    tree.write("p2/two.vyr", "import util\nfn main() {\n    let x = from_two()\n}\n");
    // Both programs build in the same working directory and so share one .vyr_cache, where both
    // modules are stored as util.c. The second build replaces the first one's file.
    ASSERT_TRUE(build("p1/one.vyr").success) << err.str();
    ASSERT_TRUE(build("p2/two.vyr").success) << err.str();
    EXPECT_NE(tree.read(".vyr_cache/util.c").find("from_two"), std::string::npos);
    // Nothing of the first program has changed since its build, so its own sources and stored hash
    // give no reason for a miss. Only the marker beside util.c tells that the file now belongs to
    // the other program.
    ProjectBuildResult again = build("p1/one.vyr");
    ASSERT_TRUE(again.success);
    EXPECT_EQ(keys(again), (std::set<std::string>{module_c_file("util"), "one.c"}));
    std::string util = tree.read(".vyr_cache/util.c");
    EXPECT_NE(util.find("from_one"), std::string::npos);
    EXPECT_EQ(util.find("from_two"), std::string::npos);
}

// Modules follow their own imports in the fingerprint: b, then a, then c.
TEST_F(ProjectBuild, FingerprintPartsFollowLoadOrder) {
    tree.write("a.vyr", "import b\nfn fa() {}\n");
    tree.write("b.vyr", "fn fb() {}\n");
    tree.write("c.vyr", "fn fc() {}\n");
    tree.write("main.vyr", "import a\nimport c\nfn main() {}\n");
    ASSERT_TRUE(build("main.vyr").success) << err.str();
    // The main file comes first, then b before a, because a imports b and a module's imports are
    // loaded ahead of it, and then c. The toolchain identity closes the string.
    EXPECT_EQ(tree.read(".vyr_cache/main.hash"), fingerprint("main.vyr") + fingerprint("b.vyr") +
                                                     fingerprint("a.vyr") + fingerprint("c.vyr") +
                                                     fingerprint_text(toolchain));
}

TEST_F(ProjectBuild, BuiltinEmptyAndSelfImportedModulesGetNoCFile) {
    // The io module has a function in its file, yet it is expected to add no C file, just like the
    // empty module and the program's import of itself.
    tree.write("io.vyr", "fn read_line() -> String { \"\" }\n");
    tree.write("empty.vyr", "");
    tree.write("main.vyr", "import io\nimport empty\nimport main\nfn main() {}\n");
    ProjectBuildResult result = build("main.vyr");
    ASSERT_TRUE(result.success) << err.str();
    EXPECT_EQ(keys(result), (std::set<std::string>{"main.c"}));
    EXPECT_EQ(cache_files(), (std::set<std::string>{"main.hash"}));
    EXPECT_EQ(warnings(), "");
}

TEST_F(ProjectBuild, TypeCheckRunsWhateverTheNumberOfModules) {
    // The counts go up, so each round overwrites the modules of the round before and adds more,
    // and no file is left that the new main does not import.
    for (int modules : {5, 6, 12}) {
        out.str("");
        std::string main;
        for (int i = 0; i < modules; ++i) {
            std::string name = "m" + std::to_string(i);
            tree.write(name + ".vyr", "fn f" + std::to_string(i) + "() {}\n");
            main += "import " + name + "\n";
        }
        // The one type error is in the main file; the modules are correct. A build that skipped
        // the check for some number of modules would succeed here.
        main += "fn main() {\n    let x: Int = \"text\"\n}\n";
        tree.write("main.vyr", main);
        ProjectBuildResult result = build("main.vyr");
        EXPECT_FALSE(result.success) << modules;
        // Type errors are reported on out, while read and parse errors go to err.
        EXPECT_TRUE(out.str().starts_with("Type error in main.vyr: ")) << out.str();
        EXPECT_TRUE(result.c_files.empty());
        EXPECT_FALSE(tree.exists(".vyr_cache"));
    }
}

// The cases share one tree: the helper modules are written once, and only main.vyr changes from
// case to case. An import that cannot be loaded gives a warning and does not fail the build.
TEST_F(ProjectBuild, ImportWarnings) {
    struct Case {
        const char* name;
        const char* imports;  // lines of the main file
        const char* warnings;
    };
    // The same missing std module gives a warning when main.vyr imports it, but none when a module
    // does.
    tree.write("quiet.vyr", "import std.nothere\nfn q() {}\n");
    tree.write("a.vyr", "import b\nfn fa() {}\n");
    tree.write("b.vyr", "import a\nfn fb() {}\n");
    // A directory with a module's file name: the path exists, so the import is found but cannot be
    // read as a file.
    fs::create_directories(tree / "folder.vyr");
    tree.write("broken.vyr", "fn (\n");
    // Both import lines stand inside a block comment, and the expected text still has a warning
    // for each. Names with slashes are reported as modules that were not found.
    tree.write("sneaky.vyr", "/*\nimport /etc/passwd\nimport ../x\n*/\nfn s() {}\n");
    const std::string folder = (tree / "folder.vyr").string();
    const Case cases[] = {
        {"missing module", "import nothere\n",
         "Warning: could not load nothere: Module not found: nothere (type errors may follow)\n"},
        {"missing std module", "import std.nothere\n",
         "Warning: could not load std.nothere: Module not found: std.nothere (type errors may "
         "follow)\n"},
        {"std module missing inside a module", "import quiet\n", ""},
        {"two-module cycle", "import a\n",
         "Warning: could not load a: Circular import: a \u2192 b \u2192 a (type errors may "
         "follow)\n"},
        {"module path is a directory", "import folder\n", "Warning: could not load folder: "},
        {"syntax error", "import broken\n",
         "Warning: could not load broken: Parse errors in broken (type errors may follow)\n"},
        {"path-like names", "import sneaky\n",
         "Warning: could not load /etc/passwd: Module not found: /etc/passwd (type errors may "
         "follow)\nWarning: could not load ../x: Module not found: ../x (type errors may "
         "follow)\n"},
    };
    for (const Case& c : cases) {
        tree.write("main.vyr", std::string(c.imports) + "fn main() {}\n");
        ProjectBuildResult result = build("main.vyr");
        EXPECT_TRUE(result.success) << c.name;
        // Here the case holds only the start of the warning. The tree's path is known only at run
        // time and is added below, and the reason that follows it is not compared.
        if (std::string(c.name) == "module path is a directory") {
            EXPECT_TRUE(
                warnings().starts_with(c.warnings + std::string("Cannot read ") + folder + ": "))
                << warnings();
        } else {
            EXPECT_EQ(warnings(), c.warnings) << c.name;
        }
    }
    EXPECT_FALSE(tree.exists("etc"));
}

// After a failed build the entry's single-file road may write main.c; an
// exact revert of the sources must not reuse that file.
TEST_F(ProjectBuild, FailedBuildForgetsTheStoredFingerprint) {
    tree.write("geo/point.vyr", kPoint);
    tree.write("main.vyr", kMain);
    ASSERT_TRUE(build("main.vyr").success) << err.str();
    // Fails in the type check after a good build, so a hash for the old sources exists at this
    // point and has to go.
    tree.write("main.vyr", "fn main() {\n    let x: Int = \"text\"\n}\n");
    ASSERT_FALSE(build("main.vyr").success);
    EXPECT_FALSE(tree.exists(".vyr_cache/main.hash"));
    tree.write("main.c", "/* single-file translation */\n");
    // The sources are byte for byte those of the first build again; a hash left in place would
    // match, and the marker text in main.c would be taken as a hit.
    tree.write("main.vyr", kMain);
    ASSERT_TRUE(build("main.vyr").success);
    EXPECT_NE(tree.read("main.c").find("vyr_main"), std::string::npos);
}

TEST_F(ProjectBuild, FailuresLeaveNoFiles) {
    EXPECT_FALSE(build("absent.vyr").success);
    EXPECT_TRUE(err.str().starts_with("Cannot read absent.vyr: ")) << err.str();
    tree.write("bad.vyr", "fn main( {\n");
    EXPECT_FALSE(build("bad.vyr").success);
    // Searched for rather than compared from the start, since other text may stand before this
    // line.
    EXPECT_NE(err.str().find("Parse errors in bad.vyr\n"), std::string::npos) << err.str();
    EXPECT_FALSE(tree.exists(".vyr_cache"));
    EXPECT_FALSE(tree.exists("bad.c"));
}

// An alias that refers to itself gives the streamed road up (the whole-tree
// road then reports it, see the pipeline's tests) instead of overflowing the
// stack.
TEST_F(ProjectBuild, AliasesReferringToThemselvesStopTheBuild) {
    for (const std::string& program : vyr::testing_support::self_referring_alias_programs()) {
        tree.write("main.vyr", program);
        EXPECT_FALSE(build("main.vyr").success) << program;
    }
}

// Every input kept from fuzzing the project build ends without a signal.
TEST_F(ProjectBuild, InputsFoundByFuzzingEnd) {
    const fs::path dir = fs::path(VYR_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / "project";
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Binary mode and the stream buffer iterators keep the input's bytes exactly as they are,
        // with no line ends translated and no blanks skipped.
        std::ifstream in(entry.path(), std::ios::binary);
        tree.write("main.vyr", std::string(std::istreambuf_iterator<char>(in), {}));
        // The result is ignored on purpose: an input may build or fail, and the test asks only
        // that the call returns.
        build("main.vyr");
        ++files;
    }
    // An empty folder would otherwise let the test pass without having built anything.
    EXPECT_GT(files, 0u);
}

}  // namespace
