// The streamed road of the project build against the whole-tree road: for
// every program (a table of small ones, and every golden and end-to-end
// program of the repository) both write the same C file and cache files and
// the same reports; ordinary programs stream, and the programs the streamed
// road is not sure of fall back with the whole-tree road's own reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "driver/project_build.h"
#include "temp_tree.h"

using namespace vyr::driver;
using vyr::testing_support::TempTree;
namespace fs = std::filesystem;

namespace {

// One build of `source` as main.vyr in a fresh directory.
struct Build {
    Build(const std::string& source, bool stream) {
        tree.write("main.vyr", source);
        ProjectBuildSettings settings;
        settings.working_directory = tree.root();
        settings.roots = std::vector<fs::path>{tree.root()};
        settings.out = &out;
        settings.err = &err;
        settings.toolchain_identity = "1 2";
        settings.stream = stream;
        result = build_project("main.vyr", settings);
    }
    std::string file(const std::string& relative) const {
        return tree.exists(relative) ? tree.read(relative) : "<absent>";
    }

    TempTree tree;
    std::ostringstream out, err;
    ProjectBuildResult result;
};

struct Outcome {
    bool streamed;       // the streamed road built the program itself
    bool whole_success;  // the whole-tree road built it
};

// Builds on both roads and expects the same outcome.
Outcome same_on_both_roads(const std::string& source, const std::string& name) {
    Build streamed(source, true);
    Build whole(source, false);
    EXPECT_FALSE(whole.result.streamed) << name;
    EXPECT_EQ(streamed.result.success, whole.result.success) << name;
    EXPECT_EQ(streamed.out.str(), whole.out.str()) << name;
    EXPECT_EQ(streamed.err.str(), whole.err.str()) << name;
    EXPECT_EQ(streamed.file("main.c"), whole.file("main.c")) << name;
    EXPECT_EQ(streamed.file(".vyr_cache/main.hash"), whole.file(".vyr_cache/main.hash")) << name;
    EXPECT_EQ(streamed.tree.exists(".vyr_cache"), whole.tree.exists(".vyr_cache")) << name;
    if (streamed.result.success && whole.result.success) {
        // An empty text is read from the file by the native build.
        const std::string& text = streamed.result.c_files["main.c"];
        EXPECT_TRUE(text.empty() || text == streamed.file("main.c")) << name;
    }
    return {streamed.result.streamed, whole.result.success};
}

struct Case {
    const char* name;
    const char* source;
    bool streams;
};

const Case kCases[] = {
    {"functions calling later ones",
     "fn main() {\n    println(twice(3).to_string());\n}\n\nfn twice(n: Int) -> Int {\n"
     "    n * 2\n}\n",
     true},
    {"structs, impls and methods",
     "struct Point {\n    x: Int,\n    y: Int,\n}\n\nimpl Point {\n    fn sum(&self) -> Int {\n"
     "        self.x + self.y\n    }\n}\n\nfn make(x: Int) -> Point {\n    Point { x: x, y: 2 }\n"
     "}\n\nfn main() {\n    let p = make(1);\n    println(p.sum().to_string());\n}\n",
     true},
    {"enums and matches",
     "enum Shape {\n    Circle(Int),\n    Square(Int),\n    Empty,\n}\n\n"
     "fn area(s: Shape) -> Int {\n    match s {\n        Shape::Circle(r) => r * r * 3,\n"
     "        Shape::Square(a) => a * a,\n        Shape::Empty => 0,\n    }\n}\n\n"
     "fn main() {\n    println(area(Shape::Square(4)).to_string());\n}\n",
     true},
    {"closures",
     "fn apply(f: fn(Int) -> Int, x: Int) -> Int {\n    f(x)\n}\n\nfn main() {\n"
     "    let k = 5;\n    let add = |x: Int| x + k;\n    println(apply(add, 2).to_string());\n"
     "    let mut count = 0;\n    let mut bump = || { count = count + 1; };\n    bump();\n"
     "    println(count.to_string());\n}\n",
     true},
    {"braces in strings, chars, raw strings and comments",
     "fn main() {\n    let a = \"}\";\n    let b = '{';\n    let c = '}';\n"
     "    let q = '\\'';\n    let d = \"\\\" }\";\n    let e = r#\"}}\"#;\n    // }\n"
     "    /* } */\n    println(a);\n    println(d);\n    println(e);\n}\n\n"
     "fn after() -> Int {\n    { { 1 } }\n}\n",
     true},
    {"async, constants, aliases and externs",
     "const LIMIT: Int = 3;\ntype Count = Int;\nextern \"C\" {\n    fn abs(x: Int) -> Int;\n}\n\n"
     "async fn later() -> Int {\n    LIMIT\n}\n\n"
     "fn main() {\n    let n: Int = LIMIT;\n    println(abs(n).to_string());\n}\n",
     true},
    // Instances are made from every body's calls at once.
    {"generic functions",
     "fn id<T>(x: T) -> T {\n    x\n}\n\nfn main() {\n    println(id(2).to_string());\n}\n", false},
    {"a module without main", "pub fn helper(x: Int) -> Int {\n    x + 1\n}\n", true},
    {"a parse error in a middle body",
     "fn a() -> Int {\n    1\n}\n\nfn b() -> Int {\n    let x = ;\n    2\n}\n\n"
     "fn main() {\n    println(\"x\");\n}\n",
     false},
    {"an unclosed body", "fn a() {\n    let s = 1;\n\nfn main() {\n}\n", false},
    {"a parse error in a signature", "fn a(x: ) -> Int {\n    1\n}\n\nfn main() {\n}\n", false},
    {"a type error in a middle body",
     "fn a() -> Int {\n    1\n}\n\nfn b() -> Int {\n    let x: Int = \"text\";\n    2\n}\n\n"
     "fn c() -> Bool {\n    5\n}\n\nfn main() {\n    println(\"x\");\n}\n",
     false},
    {"a soft error after the last body",
     "fn main() {\n    let x = 3;\n    match x {\n        n if 5 => println(\"a\"),\n"
     "        _ => println(\"b\"),\n    }\n}\n",
     false},
    {"a construct without C form before a type error",
     "fn main() {\n    let c = 'é';\n}\n\nfn later() -> Int {\n    true\n}\n", false},
    {"a construct without C form", "fn main() {\n    let c = 'é';\n}\n", false},
    {"types that hold themselves",
     "struct A {\n    b: B,\n}\n\nstruct B {\n    a: A,\n}\n\nfn main() {\n}\n", false},
    {"an extern block inside a body",
     "fn first() -> Int {\n    puts(\"a\")\n}\n\nfn main() {\n    extern \"C\" {\n"
     "        fn puts(s: String) -> Int;\n    }\n    first();\n}\n",
     false},
    {"an import", "import geo.point\n\nfn main() {\n}\n", false},
};

TEST(StreamedBuild, WritesWhatTheWholeTreeRoadWrites) {
    for (const Case& c : kCases) {
        EXPECT_EQ(same_on_both_roads(c.source, c.name).streamed, c.streams) << c.name;
    }
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every program of the repository's golden and end-to-end folders: each
// program without imports, modules, extern blocks (which may lie in a
// body) or generic functions and types (whose instances need every body
// at once) that the project build builds at all streams.
TEST(StreamedBuild, RepositoryProgramsWriteTheSameOnBothRoads) {
    std::vector<fs::path> programs;
    for (const char* folder : {"tests/e2e", "tests/golden"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(VYR_SOURCE_DIR) / folder)) {
            if (entry.path().extension() == ".vyr") programs.push_back(entry.path());
        }
    }
    std::sort(programs.begin(), programs.end());
    ASSERT_GT(programs.size(), 100u);
    std::size_t built = 0;
    for (const fs::path& program : programs) {
        const std::string text = read_text(program);
        const Outcome outcome = same_on_both_roads(text, program.string());
        const bool may_fall_back = text.find("import ") != std::string::npos ||
                                   text.find("module ") != std::string::npos ||
                                   text.find("extern") != std::string::npos ||
                                   std::regex_search(text, std::regex(R"((fn|struct|enum) \w+<)"));
        if (outcome.whole_success && !may_fall_back) {
            EXPECT_TRUE(outcome.streamed) << program;
            ++built;
        }
    }
    EXPECT_GT(built, 50u);
}

// A second build of the same program takes the cache's C file, unchanged,
// on the streamed road too.
TEST(StreamedBuild, CacheHitKeepsTheFile) {
    const std::string source = "fn main() {\n    println(\"hi\");\n}\n";
    Build first(source, true);
    ASSERT_TRUE(first.result.streamed);
    const std::string text = first.file("main.c");
    ProjectBuildSettings settings;
    settings.working_directory = first.tree.root();
    settings.roots = std::vector<fs::path>{first.tree.root()};
    settings.out = &first.out;
    settings.err = &first.err;
    settings.toolchain_identity = "1 2";
    first.tree.write("main.c", text + "/* kept */\n");
    ProjectBuildResult again = build_project("main.vyr", settings);
    ASSERT_TRUE(again.success);
    EXPECT_TRUE(again.streamed);
    EXPECT_EQ(again.c_files.at("main.c"), text + "/* kept */\n");
    EXPECT_EQ(first.file("main.c"), text + "/* kept */\n");
}

}  // namespace
