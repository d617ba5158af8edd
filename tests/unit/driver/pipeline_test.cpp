// The single-file pipeline: progress lines behind `verbose`, the C file
// written only at the given path, E0009 framing of parse failures.
#include "driver/pipeline.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/process.h"
#include "self_referring_aliases.h"

namespace fs = std::filesystem;
using namespace vyr::driver;

namespace {

class Pipeline : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(VYR_BINARY_DIR) / "test-scratch" / "pipeline" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    std::string c_path() const { return (dir_ / "out.c").string(); }

    // Runs the pipeline with its output captured.
    PipelineResult run(const std::string& source, bool verbose) {
        CompilerPipeline pipeline("demo.vyr", source, c_path());
        pipeline.verbose = verbose;
        pipeline.err = &err_;
        return pipeline.run();
    }

    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    std::ostringstream err_;
};

const std::string green = "\x1b[32m";
const std::string reset = "\x1b[0m";

TEST_F(Pipeline, VerboseRunPrintsEveryPhaseInOrder) {
    PipelineResult result = run("fn main() {\n}\n", true);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(err_.str(), green + "  Parsing completed successfully" + reset + "\n" +
                              "Phase 2: Type checking...\n" + green +
                              "  Type checking completed successfully" + reset + "\n" +
                              "Phase 3: Monomorphising generics...\n"
                              "  No generic functions found, skipping\n"
                              "Phase 4: Region analysis...\n" +
                              green + "  Region analysis completed" + reset + "\n" +
                              "Phase 5: Optimizing...\n" + green + "  Optimization completed" +
                              reset + "\n" + "Phase 6: Code generation...\n" + green +
                              "  Code generation completed" + reset + "\n");
}

TEST_F(Pipeline, QuietSuccessPrintsNothingAndReturnsTheWrittenFile) {
    PipelineResult result = run("fn main() {\n}\n", false);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(err_.str(), "");
    ASSERT_TRUE(fs::exists(c_path()));
    EXPECT_EQ(result.c_text, slurp(c_path()));
    // Only the named output path is written.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(Pipeline, ParseFailureReportsE0009AtLineOneAndWritesNothing) {
    PipelineResult result = run("fn main() {\n    let = 1\n}\n", true);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.c_text, "");
    const std::string bag =
        "\x1b[1m=== Vyr Compiler Diagnostics ===\x1b[0m\n\n"
        "\x1b[31merror[E0009]\x1b[0m\x1b[0m Parse errors prevent further compilation\n"
        "  \x1b[36m-->\x1b[0m demo.vyr:1:1\n"
        "\x1b[36m   1 | \x1b[0mfn main() {\n"
        "\x1b[31m       ^\x1b[0m\n\n"
        "\x1b[1m1 error(s), 0 warning(s)\x1b[0m\n";
    EXPECT_TRUE(err_.str().ends_with(bag)) << err_.str();
    // No progress line after a failed parse.
    EXPECT_EQ(err_.str().find("Parsing completed"), std::string::npos);
    EXPECT_FALSE(fs::exists(c_path()));
}

TEST_F(Pipeline, TypeErrorReportsE0003WithTheCheckersMessage) {
    PipelineResult result = run("fn main() {\n    let s: String = 1\n}\n", false);
    EXPECT_FALSE(result.success);
    const std::string printed = err_.str();
    EXPECT_TRUE(
        printed.starts_with("\x1b[1m=== Vyr Compiler Diagnostics ===\x1b[0m\n\n"
                            "\x1b[31merror[E0003]\x1b[0m\x1b[0m "))
        << printed;
    EXPECT_NE(printed.find("  \x1b[36m-->\x1b[0m demo.vyr:2:5\n"
                           "\x1b[36m   2 | \x1b[0m    let s: String = 1\n"
                           "\x1b[31m           ^^^\x1b[0m\n"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(printed.ends_with("\x1b[1m1 error(s), 0 warning(s)\x1b[0m\n")) << printed;
    EXPECT_FALSE(fs::exists(c_path()));
}

TEST_F(Pipeline, GenericFunctionsAreCountedWhenVerbose) {
    PipelineResult result = run("fn id<T>(x: T) -> T {\n    return x\n}\n\nfn main() {\n}\n", true);
    ASSERT_TRUE(result.success) << err_.str();
    EXPECT_NE(err_.str().find("Phase 3: Monomorphising generics...\n"
                              "  1 generic functions found, 0 instantiations\n" +
                              green + "  Monomorphisation completed" + reset + "\n"),
              std::string::npos)
        << err_.str();
}

}  // namespace

namespace {

// With the guard, a C file the toolchain did not write stops the run before
// anything is written, and the result says so, so the entry adds no
// "Compilation failed."; without it (a path the user named), the file is
// written. A file the pipeline wrote itself is replaced under the guard.
TEST_F(Pipeline, GuardedPathKeepsAFileTheToolchainDidNotWrite) {
    const std::string hand_written = "int main(void) { return 7; }\n";
    for (bool guard : {true, false}) {
        std::ofstream(c_path(), std::ios::binary) << hand_written;
        CompilerPipeline pipeline("demo.vyr", "fn main() {\n}\n", c_path());
        pipeline.guard_c_path = guard;
        std::ostringstream err;
        pipeline.err = &err;
        PipelineResult result = pipeline.run();
        EXPECT_EQ(result.success, !guard);
        EXPECT_EQ(result.refused, guard);
        EXPECT_EQ(slurp(c_path()) == hand_written, guard);
        EXPECT_EQ(err.str(), guard ? "Will not overwrite " + c_path() +
                                         ": it was not written by vyr (move or rename it, or "
                                         "name another output file with -o)\n"
                                   : "");
    }
    CompilerPipeline again("demo.vyr", "fn main() {\n}\n", c_path());
    again.guard_c_path = true;
    EXPECT_TRUE(again.run().success);
}

}  // namespace

namespace {

// The road a build takes when the project build fails: explicit instances of
// a generic function and every function's arena reach the C text, and the C
// builds and runs with the runtime (where a host compiler is known).
TEST_F(Pipeline, InstancesAndArenasReachCompilableC) {
    const std::string source =
        "fn id<T>(x: T) -> T {\n    return x\n}\n\n"
        "fn sign(x: Int) -> Int {\n    if x < 0 {\n        return -1\n    }\n"
        "    let mut i = 0\n    while i < 10 {\n        if i == x {\n            return 0\n"
        "        }\n        i = i + 1\n    }\n    1\n}\n\n"
        "fn main() {\n    let a: Int = id::<Int>(5)\n    let b: Float = id::<Float>(2.5)\n"
        "    println(a)\n    println(b)\n"
        "    println(sign(-3))\n    println(sign(7))\n    println(sign(70))\n}\n";
    PipelineResult result = run(source, false);
    ASSERT_TRUE(result.success) << err_.str();
    const std::string& c = result.c_text;
    EXPECT_NE(c.find("int64_t id_Int(int64_t x)"), std::string::npos) << c;
    EXPECT_NE(c.find("double id_Float(double x)"), std::string::npos) << c;
    EXPECT_NE(c.find("arena_create()"), std::string::npos) << c;
    EXPECT_NE(c.find("arena_destroy(__arena)"), std::string::npos) << c;
#ifdef VYR_HOST_CC
    const fs::path program = dir_ / "prog";
    vyr::driver::ProcessSpec compile{
        VYR_HOST_CC,
        false,
        {"-std=gnu11", "-I", VYR_BINARY_DIR, c_path(), "-o", program.string(),
         VYR_BINARY_DIR "/lib/libvyrrt.a", "-lm", "-lpthread"},
        std::nullopt};
    vyr::driver::ProcessResult built = vyr::driver::run_process(compile);
    ASSERT_EQ(built.exit_code, 0) << built.standard_error << c;
    vyr::driver::ProcessResult ran = vyr::driver::run_process({program.string(), false, {}, {}});
    EXPECT_EQ(ran.standard_output, "5\n2.500000\n-1\n0\n1\n");
    EXPECT_EQ(ran.exit_code, 0);
#endif
}

}  // namespace

namespace {

std::string nest(const std::string& before, const std::string& after, int depth) {
    std::string text = "x";
    for (int i = 0; i < depth; ++i) text = before + text + after;
    return text;
}

// Long chains of dereferences, references, awaits and `?` once took time
// exponential in their length to type (each link asked for its operand's
// type along two roads). Each now ends at once, at the await or `?` the C
// generator cannot write.
TEST_F(Pipeline, LongDereferenceAndAwaitChainsEndAtOnce) {
    struct Case {
        std::string expr;
        std::string message;
    };
    const std::string not_future = "`await` of a value that is not a future";
    const std::vector<Case> cases = {
        {nest("await *&", "", 200), not_future},
        {nest("*&await ", "", 200) + " * " + nest("await *&", " * x", 100), not_future},
        {nest("(*&(await ", "))", 150), not_future},
        {nest("(await ", ")?", 150), "`?` on a value that is no Option or Result"},
    };
    for (const Case& c : cases) {
        err_.str("");
        PipelineResult result =
            run("async fn main() {\n    let x = 2;\n    " + c.expr + ";\n}\n", false);
        EXPECT_FALSE(result.success) << c.expr;
        EXPECT_NE(err_.str().find("error[E0010]"), std::string::npos) << err_.str();
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
}

// An alias that refers to itself stops the build with an error naming it
// instead of overflowing the stack.
TEST_F(Pipeline, AliasesReferringToThemselvesAreReported) {
    for (const std::string& program : vyr::testing_support::self_referring_alias_programs()) {
        err_.str("");
        PipelineResult result = run(program, false);
        EXPECT_FALSE(result.success) << program;
        EXPECT_NE(err_.str().find("error[E0010]"), std::string::npos) << program << "\n"
                                                                      << err_.str();
        EXPECT_NE(err_.str().find("refers to itself"), std::string::npos) << program << "\n"
                                                                          << err_.str();
    }
}

// Inputs on which fuzzing found the whole front end taking seconds or more;
// each ends at once with its diagnostics.
TEST_F(Pipeline, InputsFoundByFuzzingEndAtOnce) {
    const fs::path dir = fs::path(VYR_SOURCE_DIR) / "tests" / "fuzz" / "regressions" / "frontend";
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        err_.str("");
        PipelineResult result = run(slurp(entry.path()), false);
        EXPECT_TRUE(result.success || err_.str().find("error(s)") != std::string::npos)
            << entry.path() << "\n"
            << err_.str();
        ++files;
    }
    EXPECT_GT(files, 0u);
}

}  // namespace
