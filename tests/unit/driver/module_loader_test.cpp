// The module loader: the import-line scan, accepted names, file names, the
// root list, the search, cycles, failures and files reached under two names.
#include "driver/module_loader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "temp_tree.h"

using namespace vyr::driver;
using vyr::testing_support::TempTree;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// The second argument of the scan is the name of the module being scanned, here "m", so that a
// module importing itself is not listed as its own dependency.
TEST(ImportScan, RawLinesBecomeNames) {
    struct Case {
        const char* text;
        Names deps;
    };
    // The scan works line by line and knows neither comments nor strings, so an import inside a
    // block comment counts, while "// import c" does not because its line starts otherwise. The
    // keyword needs a blank after it: "importx" and a tab are passed over. Trailing semicolons and
    // ".*" go, and a name left empty is dropped. "a, b" stays one raw name, which the name check
    // below refuses. Repeats are kept.
    const Case cases[] = {
        {"import a.b.*;\n", {"a.b"}},
        {"  import geo.point;;  \r\nfn f() {}", {"geo.point"}},
        {"import a, b;", {"a, b"}},
        {"use util;\nimportx y\nimport\tz\n// import c\n", {}},
        {"import m\nimport x\nimport x", {"x", "x"}},  // its own name is dropped
        {"import ;\nimport .*;\n", {}},
        {"/*\nimport hidden\n*/", {"hidden"}},
        // White space is Unicode white space, as in the relayed output.
        {"\u3000import wide\u00a0\n\"\n\u2003import  spaced \u2028;\n\"", {"wide", "spaced"}},
    };
    for (const Case& c : cases) EXPECT_EQ(scan_import_lines(c.text, "m"), c.deps) << c.text;
}

// Module names are turned into file paths, so separators, drive letters and empty parts must be
// refused before that happens. Each part between dots has to be an identifier by itself: "a.1b"
// fails on its second part. Letters outside ASCII are accepted when they are valid UTF-8, as in
// the fourth dotted name; the single byte \xff is not.
TEST(ModuleName, OnlyDottedIdentifiersAreAccepted) {
    for (const char* name : {"a", "geo.point", "std.io", "_x.y2", "caf\xc3\xa9.x"}) {
        EXPECT_TRUE(is_dotted_module_name(name)) << name;
    }
    for (const char* name : {"", ".", "a.", ".a", "a..b", "/etc/passwd", "../x", "..", "a/b",
                             "a\\b", "C:x", "1a", "a.1b", "a b", "a, b", "\xff", "a-b"}) {
        EXPECT_FALSE(is_dotted_module_name(name)) << name;
    }
}

// The relative form drops a leading "std" part and suits a root that is itself the std directory;
// the full form keeps it and suits that directory's parent. Only a whole first part counts, so
// "stdio" is left alone.
TEST(ModuleName, FileNames) {
    EXPECT_EQ(module_relative_file("std.io"), fs::path("io.vyr"));
    EXPECT_EQ(module_relative_file("geo.point"), fs::path("geo") / "point.vyr");
    EXPECT_EQ(module_relative_file("std.net.tcp"), fs::path("net") / "tcp.vyr");
    EXPECT_EQ(module_full_file("std.io"), fs::path("std") / "io.vyr");
    EXPECT_EQ(module_full_file("geo.point"), fs::path("geo") / "point.vyr");
    EXPECT_EQ(module_relative_file("stdio"), fs::path("stdio.vyr"));
}

// The list starts with the nearest directory, going upwards, that holds a std directory, and ends
// with the current directory; each is preceded by its std. From a/b the walk reaches the root of
// the tree, giving r/std and r, then a/b/std and a/b. The std entries need not exist, and
// duplicates stay: "own" has its own std and so appears twice. In vyr-bootstrap the parent's std
// is added between the two pairs.
TEST(ModuleRoots, FromTheCurrentDirectory) {
    TempTree tree;
    // The files are empty because only the directories they create matter here.
    tree.write("std/io.vyr", "");
    tree.write("a/b/x.vyr", "");
    tree.write("vyr-bootstrap/x.vyr", "");
    tree.write("own/std/io.vyr", "");
    const fs::path r = tree.root();
    using Paths = std::vector<fs::path>;
    EXPECT_EQ(default_module_roots(r / "a" / "b"),
              (Paths{r / "std", r, r / "a" / "b" / "std", r / "a" / "b"}));
    EXPECT_EQ(default_module_roots(r / "vyr-bootstrap"),
              (Paths{r / "std", r, r / "std", r / "vyr-bootstrap" / "std", r / "vyr-bootstrap"}));
    EXPECT_EQ(default_module_roots(r / "own"),
              (Paths{r / "own" / "std", r / "own", r / "own" / "std", r / "own"}));
    EXPECT_TRUE(default_module_roots(std::nullopt).empty());
}

class Loader : public ::testing::Test {
  protected:
    // The loader reports into err, which the tests read after loading. Both members belong to the
    // fixture, so they outlive a loader held in a test body.
    ModuleLoader make() { return ModuleLoader(tree.root(), err); }
    TempTree tree;
    std::ostringstream err;
};

// Loading geo.point puts tree/geo at the front of the roots, and that is why the bare name "point"
// can be found afterwards.
TEST_F(Loader, FoundDirectoryGoesFirstAndServesLaterRequests) {
    tree.write("geo/point.vyr", "struct Point { x: Int }\nfn area() -> Int { 1 }\n");
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("geo.point"), std::nullopt);
    ASSERT_FALSE(loader.roots.empty());
    EXPECT_EQ(loader.roots.front(), tree.root() / "geo");
    const LoadedModule* module = loader.find("geo.point");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->path, tree.root() / "geo" / "point.vyr");
    EXPECT_EQ(module->items.size(), 2u);
    EXPECT_EQ(module->declarations.size(), 2u);
    // The same file under a second name is the same module.
    EXPECT_EQ(loader.load_module("point"), std::nullopt);
    // Comparing pointers shows that the second request added a name to the existing module and not
    // an equal copy: one module, two names.
    EXPECT_EQ(loader.find("point"), module);
    EXPECT_EQ(loader.modules().size(), 1u);
    EXPECT_EQ(loader.names().size(), 2u);
    // A finished load must leave nothing on the stack, or a later import of the same name would
    // look like a cycle.
    EXPECT_TRUE(loader.import_stack.empty());
    EXPECT_EQ(err.str(), "");
}

TEST_F(Loader, StdModuleUnderBothNamesIsLoadedOnce) {
    tree.write("std/io.vyr", "fn print_line() {}\n");
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("std.io"), std::nullopt);
    EXPECT_EQ(loader.load_module("io"), std::nullopt);
    ASSERT_EQ(loader.modules().size(), 1u);
    EXPECT_EQ(loader.modules()[0].path, tree.root() / "std" / "io.vyr");
    EXPECT_EQ(loader.find("io"), loader.find("std.io"));
}

// load_module gives nullopt on success and otherwise a one-line reason. Details of parse errors go
// to the stream instead, which is why the test looks for the file name there.
TEST_F(Loader, FailuresOfTheRequestedModule) {
    tree.write("bad.vyr", "fn (\n");
    fs::create_directories(tree / "util.vyr");
    tree.write("outside.vyr", "fn f() {}\n");
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("nothere"), "Module not found: nothere");
    EXPECT_EQ(loader.load_module("bad"), "Parse errors in bad");
    std::string parse_report = err.str();
    EXPECT_NE(parse_report.find("bad.vyr"), std::string::npos) << parse_report;
    // The directory has the name of a module file, so the search finds it and the failure is one
    // of reading, not "Module not found". The cause after the colon is left open.
    std::optional<std::string> directory = loader.load_module("util");
    ASSERT_TRUE(directory.has_value());
    EXPECT_TRUE(directory->starts_with("Cannot read " + (tree / "util.vyr").string() + ": "))
        << *directory;
    // Text that is not a dotted name never becomes a path.
    for (std::string name :
         {(tree / "outside").string(), std::string("../outside"), std::string("sub/../outside")}) {
        // outside.vyr does exist, and each of these texts with ".vyr" added would lead to it or be
        // tried as a path, so the answer has to come from the name check.
        EXPECT_EQ(loader.load_module(name), "Module not found: " + name);
    }
    // Failed loads leave neither a half-built module nor an entry on the import stack.
    EXPECT_TRUE(loader.modules().empty());
    EXPECT_TRUE(loader.import_stack.empty());
}

TEST_F(Loader, InvalidUtf8CannotBeRead) {
    // The byte \xe9 opens a multi-byte sequence in UTF-8, but a line feed follows. It sits in a
    // comment, so the whole text is checked and not just the code.
    tree.write("latin.vyr", "fn f() {}\n// caf\xe9\n");
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("latin"), "Cannot read " + (tree / "latin.vyr").string() +
                                               ": the file is not valid UTF-8 text");
}

// /dev/zero never reaches an end of file, so a loader that read it through the link would not
// return. The file type must be checked before reading.
TEST_F(Loader, DevicesAreNotRead) {
    std::error_code ec;
    fs::create_symlink("/dev/zero", tree / "zero.vyr", ec);
    // Not every platform lets the test create the link or has the device.
    if (ec || !fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero to link to here";
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("zero"),
              "Cannot read " + (tree / "zero.vyr").string() + ": not a regular file");
}

TEST_F(Loader, ALoadedNameIsNotReadAgain) {
    tree.write("once.vyr", "fn f() {}\n");
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("once"), std::nullopt);
    // With the file gone, the second success can only come from what the loader remembers.
    fs::remove(tree / "once.vyr");
    EXPECT_EQ(loader.load_module("once"), std::nullopt);
}

// Loading a leads to b, and b asks for a again while a is still on the stack. That inner request
// fails with a warning naming a, b carries on without it, and the outer load of a still succeeds.
TEST_F(Loader, TwoModuleCycleWarnsOnceAndLoadsBoth) {
    tree.write("a.vyr", "import b\nfn fa() {}\n");
    tree.write("b.vyr", "import a\nfn fb() {}\n");
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("a"), std::nullopt);
    EXPECT_EQ(err.str(),
              "Warning: could not load a: Circular import: a \u2192 b \u2192 a (type errors may "
              "follow)\n");
    ASSERT_EQ(loader.modules().size(), 2u);
    EXPECT_EQ(loader.modules()[0].name, "b");  // a module follows its imports
    EXPECT_EQ(loader.modules()[1].name, "a");
}

// The import "point" resolves to the very file being loaded as geo.point. The names differ, so the
// cycle can only be noticed by comparing files; the message still shows both names as they were
// requested.
TEST_F(Loader, CycleThroughASecondNameOfTheSameFile) {
    tree.write("geo/point.vyr", "import point\nfn f() {}\n");
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("geo.point"), std::nullopt);
    EXPECT_EQ(err.str(),
              "Warning: could not load point: Circular import: geo.point \u2192 point (type "
              "errors may follow)\n");
    EXPECT_EQ(loader.modules().size(), 1u);
}

// A failed dependency is a warning and does not fail the module that imports it. The missing
// std.nothere draws no warning at all, the repeated extras draws one each time, and the import of
// m itself is dropped by the scan.
TEST_F(Loader, DependencyWarnings) {
    tree.write("m.vyr",
               "import std.nothere\nimport extras\nimport extras\nimport m\n/*\nimport "
               "/etc/passwd\nimport ../x\n*/\nfn f() {}\n");
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("m"), std::nullopt);
    EXPECT_EQ(err.str(),
              "Warning: could not load extras: Module not found: extras (type errors may follow)\n"
              "Warning: could not load extras: Module not found: extras (type errors may follow)\n"
              "Warning: could not load /etc/passwd: Module not found: /etc/passwd (type errors "
              "may follow)\n"
              "Warning: could not load ../x: Module not found: ../x (type errors may follow)\n");
    // The list keeps names that could not be loaded, repeats included, in source order.
    EXPECT_EQ(loader.find("m")->deps,
              (Names{"std.nothere", "extras", "extras", "/etc/passwd", "../x"}));
}

TEST_F(Loader, TheMainFileIsNotLoadedAsAModule) {
    tree.write("app.vyr", "import app\nimport lib\nfn main() {}\n");
    tree.write("lib.vyr", "import app\nfn helper() {}\n");
    ModuleLoader loader = make();
    // Set before any load: from then on a request for app succeeds without adding a module, and
    // lib importing it is not reported as a cycle.
    loader.set_main_file(tree / "app.vyr");
    EXPECT_EQ(loader.load_module("app"), std::nullopt);
    EXPECT_EQ(loader.load_module("lib"), std::nullopt);
    ASSERT_EQ(loader.modules().size(), 1u);
    EXPECT_EQ(loader.modules()[0].name, "lib");
    EXPECT_EQ(err.str(), "");
}

// Each module imports the next: the chain is walked without recursion.
TEST_F(Loader, LongImportChain) {
    const int length = 1000;
    for (int i = 0; i < length; ++i) {
        // The last module, m999, imports nothing and ends the chain.
        std::string next = i + 1 < length ? "import m" + std::to_string(i + 1) + "\n" : "";
        tree.write("m" + std::to_string(i) + ".vyr", next + "fn f" + std::to_string(i) + "() {}\n");
    }
    ModuleLoader loader = make();
    EXPECT_EQ(loader.load_module("m0"), std::nullopt);
    EXPECT_EQ(loader.modules().size(), static_cast<std::size_t>(length));
    // Modules are stored once their imports are done, so the end of the chain comes first.
    EXPECT_EQ(loader.modules().front().name, "m" + std::to_string(length - 1));
    EXPECT_EQ(err.str(), "");
}

}  // namespace
