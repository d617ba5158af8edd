// The build cache with modules that call each other: main imports a and b,
// a calls b. Random sequences of edits (fixed seeds) change any of the three
// files, signatures and types included; after every edit the build that
// keeps its cache must give what a build from scratch gives, file for file.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "driver/project_build.h"
#include "temp_tree.h"

using namespace vyr::driver;
using vyr::testing_support::TempTree;
namespace fs = std::filesystem;

namespace {

struct Source {
    const char* file;
    std::vector<const char*> texts;
};

// Each file's texts; some combinations fail the type check (a String result
// taken as an Int), which both builds must report alike.
const std::vector<Source> kSources = {
    {"main.vyr",
     {"import a\nimport b\n\nfn main() {\n    println(a.twice(3))\n    println(a.point_x())\n}\n",
      "import a\n\nfn main() {\n    println(a.twice(4))\n}\n",
      "import a\nimport b\n\nfn main() {\n    let p = b.make()\n    println(p.x)\n}\n",
      "import a\n\nfn main() {\n    let n: Int = a.twice(1)\n    println(n)\n}\n"}},
    {"a.vyr",
     {"import b\n\nfn twice(n: Int) -> String {\n    b.label(n * 2)\n}\n\nfn point_x() -> Int {\n"
      "    b.make().x\n}\n",
      "import b\n\nfn twice(n: Int) -> String {\n    b.label(n + 1)\n}\n\nfn point_x() -> Int {\n"
      "    7\n}\n",
      "import b\n\nstruct Wrap {\n    inner: b.P,\n}\n\nfn twice(n: Int) -> String {\n"
      "    \"a\" + b.label(n)\n}\n\nfn point_x() -> Int {\n    let w = Wrap { inner: b.make() }\n"
      "    w.inner.x\n}\n"}},
    {"b.vyr",
     {"struct P {\n    x: Int,\n}\n\nfn label(n: Int) -> String {\n    \"b\" + n.to_string()\n}\n\n"
      "fn make() -> P {\n    P { x: 1 }\n}\n",
      "struct P {\n    y: Float,\n    x: Int,\n}\n\nfn label(n: Int) -> String {\n    \"n=\" + "
      "n.to_string()\n}\n\nfn make() -> P {\n    P { y: 0.5, x: 2 }\n}\n",
      "struct P {\n    x: Int,\n}\n\nfn label(n: Int) -> Int {\n    n\n}\n\nfn make() -> P {\n"
      "    P { x: 3 }\n}\n"}},
};

// What a build gave: its success, and every C file it names with the text
// on disk.
struct Outcome {
    bool success = false;
    std::map<std::string, std::string> files;
    bool operator==(const Outcome&) const = default;
};

Outcome build_in(TempTree& tree) {
    std::ostringstream out, err;
    ProjectBuildSettings settings;
    settings.working_directory = tree.root();
    settings.roots = std::vector<fs::path>{tree.root()};
    settings.out = &out;
    settings.err = &err;
    settings.toolchain_identity = "12345 67890";
    const ProjectBuildResult result = build_project("main.vyr", settings);
    Outcome outcome;
    outcome.success = result.success;
    for (const auto& [path, text] : result.c_files) outcome.files[path] = tree.read(path);
    return outcome;
}

std::string describe(const Outcome& outcome) {
    std::string text = outcome.success ? "success\n" : "failure\n";
    for (const auto& [path, c] : outcome.files) text += "== " + path + "\n" + c;
    return text;
}

TEST(ModuleCache, EveryCachedRebuildEqualsABuildFromScratch) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        TempTree cached;
        std::vector<std::size_t> chosen(kSources.size(), 0);
        for (std::size_t i = 0; i < kSources.size(); ++i) {
            cached.write(kSources[i].file, kSources[i].texts[0]);
        }
        build_in(cached);
        for (int step = 0; step < 12; ++step) {
            const std::size_t file = random() % kSources.size();
            chosen[file] = random() % kSources[file].texts.size();
            cached.write(kSources[file].file, kSources[file].texts[chosen[file]]);
            const Outcome again = build_in(cached);
            TempTree fresh;
            for (std::size_t i = 0; i < kSources.size(); ++i) {
                fresh.write(kSources[i].file, kSources[i].texts[chosen[i]]);
            }
            const Outcome scratch = build_in(fresh);
            ASSERT_EQ(describe(again), describe(scratch))
                << "seed " << seed << ", step " << step << ", texts " << chosen[0] << chosen[1]
                << chosen[2];
        }
    }
}

}  // namespace
